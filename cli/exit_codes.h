// The exit codes of zv3, the same for every command.
#pragma once

constexpr int kExitOk = 0;
// The transmitter: no answer, not a ZV3, a refused write, a value that did
// not read back as written, a read that failed, no ZV3 found by the scan;
// a set whose restart left the transmitter at a rate or parity that the
// line behind the network cannot follow (it is not looked for there).
constexpr int kExitFailure = 1;
// A bad command line; nothing was sent. Also a file the command writes
// that cannot be: plot's picture, or a log's file at the start; and a TLS
// file of --mqtt (CA, certificate, key) that TLS cannot take.
constexpr int kExitUsage = 2;
// The port cannot be opened, or a line behind the network connected; or
// the MQTT broker refuses the gateway's login or certificate, or its own
// certificate fails the gateway's check.
constexpr int kExitNoConnection = 3;
// `set` failed, or was stopped, after it had written part of its changes:
// the transmitter holds a mix of old and new settings (its read-back is
// printed).
constexpr int kExitPartlyWritten = 4;
// A log ended with readings that its output (its file, or standard output)
// did not take: dropped beyond what is held, or still held at the end,
// such as those for a pipe that nobody reads.
constexpr int kExitReadingsLost = 5;
// The scan was stopped by Ctrl-C before it found a ZV3; `set` or `write`
// before it wrote anything.
constexpr int kExitStopped = 130;

// The account of every status, as the help and the README give it. A log
// ended by Ctrl-C has ended, as ping's does: 0, 1 when no reading
// succeeded, or 5 when readings were lost.
struct ExitStatus {
  int code = 0;
  const char* meaning = "";
};
constexpr ExitStatus kExitStatuses[] = {
    {kExitOk, "done"},
    {kExitFailure,
     "the transmitter did not answer, is not a ZV3, refused a request or did not read back as "
     "written; set restarted it at a rate or parity that the line behind the network cannot "
     "follow; no reading of a log succeeded; the scan found none; plot had nothing to plot"},
    {kExitUsage,
     "a bad command line, profile, firmware file or log to plot (nothing was sent), a "
     "picture that cannot be written, or a log's file that cannot be opened"},
    {kExitNoConnection,
     "the port cannot be opened or the connection made, or the MQTT broker refuses the login "
     "or its certificate fails"},
    {kExitPartlyWritten, "set failed or was stopped after part of its changes were written"},
    {kExitReadingsLost,
     "a log ended with readings its output did not take (dropped, or still held at the end)"},
    {kExitStopped,
     "a scan stopped by Ctrl-C (also that of log --all), or a set or write stopped before it "
     "wrote anything (a log stopped by Ctrl-C has ended: 0, 1 or 5)"},
};
