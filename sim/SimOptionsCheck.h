#pragma once
// Checks of a simulator's options before anything is opened, with a message a user of
// korvane-sim can act on. Pure functions; any thread.

#include "sim/SimAnalyzer.h"

#include <netinet/in.h>
#include <string>

bool CheckSimOptions(const SimOptions& options, std::string* error);

// The address the second sender binds to: the one given, or another loopback address than
// `bind`, so that its datagrams come "from another host".
bool SecondSenderAddress(const SimOptions& options, in_addr bind, in_addr* second,
                         std::string* error);
