#pragma once
// tethra -p PORT,PORT,... and -p all: one command on several calculators at once, each on its
// own line with a session of its own and a thread that runs the command's handler there, as
// the tool runs it for one. The output of each is labelled, a table of every calculator ends
// it, and the tool succeeds only when every calculator did.
#include <functional>
#include <iosfwd>
#include <string>

#include "session/Vocabulary.h"

struct Options;

// Whether the options name a class set (several ports, or "all").
bool IsClassSet(const Options& o);

// Raises UsageError for a class set with a command or option that cannot go with it.
void CheckClassSetOptions(const Options& o);

// Runs o's command on every calculator; returns the tool's exit status. `lister` gives the
// ports "all" probes, as for "Auto".
int RunClassSet(const Options& o, std::ostream& out, std::ostream& err,
                const kalix::session::PortLister& lister);
int RunClassSet(const Options& o, std::ostream& out, std::ostream& err);
