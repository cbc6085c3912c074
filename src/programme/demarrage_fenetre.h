#pragma once

// What the program does around its window's first frame, so that the frame comes as early as it can.

#include <QIcon>

#include <functional>
#include <memory>
#include <thread>

class QThread;
class QWidget;

// Reads the system's font configuration (fontconfig's files, a few milliseconds of XML) on a thread
// of its own while the application object, the single-instance lock and the window are being set
// up, instead of in the middle of the first text's layout. attendre() before the first font is
// asked for: Qt then finds the configuration loaded. Nothing to read ahead on Windows.
class LecturePolicesSysteme
{
public:
    LecturePolicesSysteme();
    ~LecturePolicesSysteme();
    LecturePolicesSysteme(const LecturePolicesSysteme &) = delete;
    LecturePolicesSysteme &operator=(const LecturePolicesSysteme &) = delete;

    void attendre();

private:
    std::thread m_lecture;
};

// Linux: without a session bus (no address given, no $XDG_RUNTIME_DIR/bus), the first D-Bus call of
// anyone in the process (Qt's accessibility bridge, at the first accessible name) makes libdbus start
// a bus of its own through dbus-launch under X: ten milliseconds before the first frame, and a bus
// that outlives the program, with no screen reader, screen saver or secret store on it. This points
// the session's address at nothing instead, so such calls fail at once. Returns whether it did.
// Nothing elsewhere.
bool sansBusDeSessionLance();

// Runs `travail` on a thread of its own, and waits for it when it goes.
class TravailDeFond
{
public:
    explicit TravailDeFond(std::function<void()> travail);
    ~TravailDeFond();
    TravailDeFond(const TravailDeFond &) = delete;
    TravailDeFond &operator=(const TravailDeFond &) = delete;

private:
    std::unique_ptr<QThread> m_fil;
};

// Runs `suite` once, from the event loop, after the loop pass that painted `fenetre` for the first
// time has put that frame out. Nothing if the window goes first.
void apresLaPremiereImage(QWidget &fenetre, std::function<void()> suite);

// The window's icon: the installed theme's, else the emblem the program carries (a run from the build
// folder). Looking it up reads the icon theme's index and image plugins: done after the first frame.
QIcon iconeDeLApplication(const QString &idApplication);
