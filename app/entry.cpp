#include "app/entry.h"

#include "app/cardsapp.h"
#include "app/commandline.h"
#include "app/instancelock.h"
#include "app/usercardfile.h"

#include <QApplication>

#include <cstdio>
#include <utility>

#ifndef RINGLORE_VERSION
#define RINGLORE_VERSION "unknown"
#endif

int ringloreMain(int argc, char** argv)
{
    // Asking for help or the version is no run of the program: a running copy must not
    // stop it, and no window opens.
    const StartOption option = startOptionFromArguments(argc, argv);
    if (option == StartOption::help) {
        std::fputs(commandLineHelp().c_str(), stdout);
        return 0;
    }
    if (option == StartOption::version) {
        std::printf("ringlore %s\n", RINGLORE_VERSION);
        return 0;
    }
    const bool desktopStart = option == StartOption::desktop;
    CardFile cardFile(desktopStart ? userCardsPath() : cardsPathFromArguments(argc, argv));

    TInstanceLock lock;
    switch (lock.acquire()) {
    case TInstanceLock::Result::acquired:
        break;
    case TInstanceLock::Result::heldByAnother:
        return 1;
    case TInstanceLock::Result::unavailable:
        // Refusing to start over a broken runtime directory would lock the user out.
        std::fprintf(stderr, "ringlore: cannot tell whether another copy is running (%s)\n",
                     lock.error().c_str());
        break;
    }

    // Qt sees the program name alone: every argument belongs to the path, and platform
    // options come from the environment.
    int qtArgc = 1;
    char programName[] = "ringlore";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    QApplication qtApp(qtArgc, qtArgv);

    TCardsApp app("Ringlore v1.0", std::move(cardFile), desktopStart);
    app.run();
    return app.status;
}
