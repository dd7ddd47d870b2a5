#pragma once
#include <string>

#include "app/launcher/run.h"

namespace zorvex::launcher {

// The contact list: read from the sample address book, two contacts ticked, filtered.
int ContactsScreens(const std::string& out, const Printer& print);

}  // namespace zorvex::launcher
