#pragma once
// The user's choice whether to join Ravenring, stored in the installed product's service
// configuration. The service takes configuration only from root: a wizard without administrator
// rights (the one that continues after a restart, started at the user's logon) has an elevated copy
// of the installer store it ("zavro-setup /RAVENRING 1|0"), which does nothing else.

#include <string>

class CInstallZAVROApp;

namespace zavro::app {

// The elevated copy's work (app.m_optRavenringChoice set): connects to the service and stores the
// choice. 0, or 1603 with a line on standard error saying why.
int StoreRavenringChoiceHere(const CInstallZAVROApp& app);

// For the finish page, with a current service connection: an elevated process stores the choice
// itself; any other leaves the service alone when it holds that choice already, and otherwise starts
// the elevated copy and waits for it, the window still painting but taking no input meanwhile.
// Empty when the choice is stored, else what to tell the user, in the user's language.
std::string SaveRavenringChoice(CInstallZAVROApp& app, bool join);

}  // namespace zavro::app
