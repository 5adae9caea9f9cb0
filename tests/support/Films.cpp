#include "support/Films.h"

#include "support/TestSupport.h"

namespace testsupport::films {

const QList<db::Film> &threeClassics()
{
    static const QList<db::Film> films{
        film("000003", "Casablanca", "Romance"),
        film("000001", "Alien", "Horror"),
        film("000002", "Brazil", "Comedy"),
    };
    return films;
}

const QList<db::Film> &threeWithLeads()
{
    static const QList<db::Film> films{
        film("000003", "Casablanca", "Romance", "Humphrey Bogart"),
        film("000123", "Alien", "Horror", "Sigourney Weaver"),
        film("000002", "Brazil", "Comedy", "Jonathan Pryce"),
    };
    return films;
}

const QList<db::Film> &fourWithCast()
{
    static const QList<db::Film> films{
        film("000003", "Casablanca", "Romance", "Humphrey Bogart", "Ingrid Bergman"),
        film("000001", "Alien", "Horror", "Sigourney Weaver", "Tom Skerritt"),
        film("000002", "Brazil", "Comedy", "Jonathan Pryce", "Robert De Niro"),
        film("000004", "alien", "Action", "Bruce Willis", "Alan Rickman"),
    };
    return films;
}

const QList<db::Film> &fiveWithHamlets()
{
    static const QList<db::Film> films{
        film("000003", "Casablanca", "Romance", "Humphrey Bogart", "Ingrid Bergman"),
        film("000001", "Hamlet", "Drama", "Laurence Olivier", "Jean Simmons"),
        film("000004", "Hamlet", "", "Kenneth Branagh", "Kate Winslet"),
        film("000002", "Hamlet", "Drama", "Mel Gibson", "Glenn Close"),
        film("000005", "Brazil", "Comedy", "Jonathan Pryce", "Robert De Niro"),
    };
    return films;
}

const QList<db::Film> &sevenToSearch()
{
    static const QList<db::Film> films{
        film("000003", "Casablanca", "Romance", "Humphrey Bogart", "Ingrid Bergman"),
        film("000012", "Alien", "Horror", "Sigourney Weaver", "Tom Skerritt"),
        film("000002", "Brazil", "Comedy", "Jonathan Pryce", "Robert De Niro"),
        film("000005", "Mad Max", "Action", "Mel Gibson", "Joanne Samuel"),
        film("000007", "Ocean's Eleven", "Crime", "George Clooney", "Brad Pitt"),
        film("000009", "100% Wolf", "Animation", "Ilai Swindells", "Jai Courtney"),
        film("000010", "Zulu", "War", "Stanley Baker", "Michael Caine"),
    };
    return films;
}

const QList<db::Film> &nineToReport()
{
    static const QList<db::Film> films{
        film("000003", "Casablanca", "Romance", "Humphrey Bogart", "Ingrid Bergman"),
        film("000012", "Alien", "Horror", "Sigourney Weaver", "Tom Skerritt"),
        film("000002", "Brazil", "Comedy", "Jonathan Pryce", "Robert De Niro"),
        film("000005", "Mad Max", "Action", "Mel Gibson", "Joanne Samuel"),
        film("000007", "Ocean's Eleven", "Crime", "George Clooney", "Brad Pitt"),
        film("000004", "Amelie", "Comedy", "Audrey Tautou", "Mathieu Kassovitz"),
        film("000009", "Die Hard", "Action", "Bruce Willis", "Alan Rickman"),
        film("000011", "North by Northwest", "Thriller", "Cary Grant", "Eva Marie Saint"),
        film("000006", "Charade", "Thriller", "Cary Grant", "Audrey Hepburn"),
    };
    return films;
}

const QList<db::Film> &threeToShare()
{
    static const QList<db::Film> films{
        film("000001", "Brazil", "Comedy"),
        film("000002", "Casablanca", "Romance"),
        film("000003", "Alien", "Horror"),
    };
    return films;
}

const QList<db::Film> &twoForTheLayout()
{
    static const QList<db::Film> films{
        film("000001", "The Name of a Typical Film", "Science Fiction", "Firstname Lastname", "Another Name"),
        film("000002", "Brazil", "Comedy", "Jonathan Pryce", "Robert De Niro"),
    };
    return films;
}

} // namespace testsupport::films
