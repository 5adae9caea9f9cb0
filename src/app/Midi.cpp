#include "app/Midi.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the GUI thread and one playback thread share.
struct Playback {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;

    void requestStop()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
    }
    bool stopRequested()
    {
        std::lock_guard lock(mutex);
        return stop;
    }
};

struct Sequence {
    QString file;
    std::shared_ptr<Playback> playback; // set by "play"
};

// Open sequences by alias (lower case). Touched by the GUI thread only.
QHash<QString, Sequence> &sequences()
{
    static QHash<QString, Sequence> s;
    return s;
}

QStringList &recorded()
{
    static QStringList r;
    return r;
}

// Playback threads still running, so tests can wait for them before exiting.
std::mutex g_idleMutex;
std::condition_variable g_idle;
int g_running = 0;

void threadStarted()
{
    std::lock_guard lock(g_idleMutex);
    ++g_running;
}

void threadFinished()
{
    {
        std::lock_guard lock(g_idleMutex);
        --g_running;
    }
    g_idle.notify_all();
}

// The synthesizer reports to stderr by default; the tune is decoration, so it
// stays quiet whatever goes wrong.
void quietSynthesizer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

std::string findSoundFont(fluid_settings_t *settings)
{
    std::vector<std::string> candidates;
    char *configured = nullptr;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &configured) == FLUID_OK && configured) {
        candidates.emplace_back(configured);
        fluid_free(configured);
    }
    // The General MIDI fonts Debian packages install.
    for (const char *path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        candidates.emplace_back(path);
    std::error_code ec;
    for (const std::string &path : candidates)
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    return {};
}

// Runs on its own thread: loads the sound font, opens the audio device and
// plays the file once, until it ends or a stop is requested. Any failure on
// the way ends it in silence.
void playOnce(const std::string &file, const std::shared_ptr<Playback> &playback)
{
    fluid_settings_t *settings = new_fluid_settings();
    fluid_synth_t *synth = nullptr;
    fluid_player_t *player = nullptr;
    fluid_audio_driver_t *driver = nullptr;
    do {
        if (!settings)
            break;
        const std::string font = findSoundFont(settings);
        if (font.empty() || playback->stopRequested())
            break;
        synth = new_fluid_synth(settings);
        if (!synth || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED || playback->stopRequested())
            break;
        player = new_fluid_player(synth);
        if (!player || fluid_player_add(player, file.c_str()) != FLUID_OK)
            break;
        // The sound servers first, then the sound card itself. JACK is left
        // out: asking for it can start a server.
        for (const char *name : {"pulseaudio", "pipewire", "alsa"}) {
            if (playback->stopRequested())
                break;
            fluid_settings_setstr(settings, "audio.driver", name);
            driver = new_fluid_audio_driver(settings, synth);
            if (driver)
                break;
        }
        if (!driver || fluid_player_play(player) != FLUID_OK)
            break;
        std::unique_lock lock(playback->mutex);
        while (!playback->stop && fluid_player_get_status(player) != FLUID_PLAYER_DONE)
            playback->wake.wait_for(lock, std::chrono::milliseconds(100));
    } while (false);
    if (player)
        fluid_player_stop(player);
    if (driver)
        delete_fluid_audio_driver(driver);
    if (player)
        delete_fluid_player(player);
    if (synth)
        delete_fluid_synth(synth);
    if (settings)
        delete_fluid_settings(settings);
}

int open(const QString &arguments)
{
    static const QRegularExpression form(QStringLiteral("^(.+?)\\s+type\\s+sequencer\\s+alias\\s+(\\S+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(arguments);
    if (!m.hasMatch())
        return midi::UnknownCommand;
    const QString key = m.captured(2).toLower();
    if (sequences().contains(key))
        return midi::AliasInUse;
    const QString file = m.captured(1);
    if (!QFileInfo(file).isFile())
        return midi::FileNotFound;
    sequences().insert(key, Sequence{file, {}});
    return midi::Ok;
}

int play(const QString &alias)
{
    const auto it = sequences().find(alias.toLower());
    if (it == sequences().end())
        return midi::NoSuchAlias;
    if (it->playback && !it->playback->stopRequested())
        return midi::Ok; // already playing
    quietSynthesizer();
    auto playback = std::make_shared<Playback>();
    it->playback = playback;
    threadStarted();
    std::thread([file = QFile::encodeName(it->file).toStdString(), playback] {
        playOnce(file, playback);
        threadFinished();
    }).detach();
    return midi::Ok;
}

int close(const QString &alias)
{
    const auto it = sequences().find(alias.toLower());
    if (it == sequences().end())
        return midi::NoSuchAlias;
    // The thread lets go of the device by itself; nothing here waits for it.
    if (it->playback)
        it->playback->requestStop();
    sequences().erase(it);
    return midi::Ok;
}

} // namespace

namespace midi {

int sendCommand(const QString &command)
{
    recorded().append(command);
    const QString text = command.trimmed();
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QString verb = (space < 0 ? text : text.left(space)).toLower();
    const QString rest = space < 0 ? QString() : text.mid(space + 1).trimmed();
    if (verb == QLatin1String("open"))
        return open(rest);
    if (verb == QLatin1String("play"))
        return play(rest.section(QLatin1Char(' '), 0, 0));
    if (verb == QLatin1String("close"))
        return close(rest.section(QLatin1Char(' '), 0, 0));
    return UnknownCommand;
}

bool isOpen(const QString &alias)
{
    return sequences().contains(alias.toLower());
}

namespace testing {

void reset()
{
    recorded().clear();
}

QStringList commands()
{
    return recorded();
}

bool waitIdle(int milliseconds)
{
    std::unique_lock lock(g_idleMutex);
    return g_idle.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return g_running == 0; });
}

} // namespace testing

} // namespace midi
