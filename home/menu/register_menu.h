#pragma once
// The menu's controllers, registered with the layout reader (the launcher calls this once).
namespace zorvex::home {
void RegisterMenuControllers();
}
