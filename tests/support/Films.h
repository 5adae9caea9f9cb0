#pragma once

#include "db/CatalogueSchema.h"

#include <QList>

// The film lists the tests lay, each named by what it gives a test.
namespace testsupport::films {

// Casablanca (000003), Alien (000001), Brazil (000002): three titles out of
// media number order, each in a category of its own.
const QList<db::Film> &threeClassics();
// The same three with their leading actors; Alien is 000123.
const QList<db::Film> &threeWithLeads();
// Four, with both actors each, and two titles that differ only in case.
const QList<db::Film> &fourWithCast();
// Five, three of them titled Hamlet, one without a category.
const QList<db::Film> &fiveWithHamlets();
// Seven to search: a quote, a per cent sign, titles from A to Z.
const QList<db::Film> &sevenToSearch();
// Nine to report on: two actors who lead twice.
const QList<db::Film> &nineToReport();
// Three to share between two copies: Brazil, Casablanca, Alien in media number order.
const QList<db::Film> &threeToShare();
// Two for the layout: one with a typical long title and long names.
const QList<db::Film> &twoForTheLayout();

} // namespace testsupport::films
