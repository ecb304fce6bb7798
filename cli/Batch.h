#pragma once
#include <string>

class ToolSession;

// tethra -b FILE: the commands of FILE ("-": standard input), one per line, on one session.
// Blank lines and lines starting with "#" are skipped; the first command that fails ends the
// batch, unless its line starts with "-". A failure names its line. Returns 0 when every
// command succeeded, else the status of the last that failed (130 for Ctrl+C, which ends the
// batch in any case).
int RunBatch(ToolSession& session, const std::string& file);
