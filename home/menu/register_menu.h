#pragma once
// The menu's controllers and the top panel's it holds, registered with the layout reader (the
// launcher calls this once).
namespace zorvex::home {
void RegisterMenuControllers();
}
