#pragma once

#include <QString>
#include <QStringList>

// MIDI playback by command strings, the way the About window asks for its tune:
//   "open FILE type sequencer alias NAME"   opens a MIDI file under a name
//   "play NAME"                             starts it
//   "close NAME"                            stops it and forgets the name
// Words are matched without regard to case. The synthesizer and the audio
// device are started on a worker thread, so no command waits on them: a
// missing sound font or audio device simply gives silence.
namespace midi {

// The codes a command can return; 0 is success.
enum Result : int {
    Ok = 0,
    UnknownCommand = 261,
    NoSuchAlias = 263,
    FileNotFound = 275,
    AliasInUse = 289,
};

int sendCommand(const QString &command);

// True while NAME is open (from "open" until "close").
bool isOpen(const QString &alias);

// Test hooks.
namespace testing {
void reset();              // forget the recorded commands
QStringList commands();    // every command sent since reset, as sent
// Waits until every playback thread has finished (true) or the time ran out.
bool waitIdle(int milliseconds);
} // namespace testing

} // namespace midi
