#pragma once

// What the program does around its window's first frame, so that the frame comes as early as it can.

#include <QIcon>

#include <functional>
#include <thread>

// Runs `travail` on a thread of its own; attendre(), or the end of this object, waits for it.
class TravailDeFond
{
public:
    explicit TravailDeFond(std::function<void()> travail);
    ~TravailDeFond();
    TravailDeFond(const TravailDeFond &) = delete;
    TravailDeFond &operator=(const TravailDeFond &) = delete;

    void attendre();

private:
    std::thread m_fil;
};

// Reads the system's font configuration (fontconfig's files, a few milliseconds of XML), for a thread of
// its own while the application object, the single-instance lock and the window are being set up,
// instead of in the middle of the first text's layout: wait for it before the first font is asked for,
// and Qt finds the configuration loaded. Nothing to read on Windows.
void lireLaConfigurationDesPolices();

// The window's icon: the installed theme's, else the emblem the program carries (a run from the build
// folder). Looking it up reads the icon theme's index and image plugins: done after the first frame.
QIcon iconeDeLApplication(const QString &idApplication);
