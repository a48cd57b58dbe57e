// The process: the answer cursor is constructed before this runs and writes its
// colour back after it returns.
#include "app/main_window.h"

int main() { return WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW); }
