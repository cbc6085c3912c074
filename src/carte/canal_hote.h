#pragma once

// The named channel from the screens to the window's native code. A screen sends a method call
// (a name and one argument) and gets an answer; the native side decides what the call does.

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>

// What the host said to one call. A failure on the host side is an answer too, never an
// exception: callers that do not care can drop it.
enum class ReponseHote { ok, nonPrisEnCharge, erreur };

struct AppelHote
{
    QString canal;
    QString methode;
    QVariant argument;
};

class CanalHote
{
public:
    // The handler answers every call it receives; one that never answers hangs its caller, one
    // that throws answers erreur.
    using Gestionnaire = std::function<QCoro::Task<ReponseHote>(AppelHote)>;

    static inline const QString nomApplication = QStringLiteral("fr.velmarin/app");
    static inline const QString captureBloquee = QStringLiteral("captureBloquee");

    explicit CanalHote(QString nom, Gestionnaire gestionnaire = {});

    // The program's one channel, "fr.velmarin/app", served by the window's native code.
    static CanalHote &application();

    const QString &nom() const { return m_nom; }

    // Calls are delivered in the order they are made. Without a handler the answer is
    // nonPrisEnCharge.
    QCoro::Task<ReponseHote> appeler(QString methode, QVariant argument);

    // Tests put their own handler here to record the calls and answer as they like.
    // Returns the previous handler.
    Gestionnaire definirGestionnaire(Gestionnaire gestionnaire);

private:
    QString m_nom;
    Gestionnaire m_gestionnaire;
};

// The native side of "fr.velmarin/app". "captureBloquee" with {"actif": true} excludes every
// top-level window of the program from screen capture, {"actif": false} allows it again; only
// Windows can do that, elsewhere the answer is nonPrisEnCharge. A call it does not know gets
// nonPrisEnCharge, a malformed argument erreur.
QCoro::Task<ReponseHote> gestionnaireDeLaFenetre(AppelHote appel);

// The argument of "captureBloquee": the map {"actif": actif}.
QVariant argumentCaptureBloquee(bool actif);

// One SetWindowDisplayAffinity call made by the Windows side of "captureBloquee": the native window
// (HWND), the value asked (WDA_NONE 0x0, WDA_MONITOR 0x1, WDA_EXCLUDEFROMCAPTURE 0x11) and whether
// Windows accepted it. Where blocking cannot be seen (under Wine the call is a stub that always
// fails), tests check through this which windows were asked what, and when.
struct AppelAffinite
{
    quintptr fenetre = 0;
    quint32 valeur = 0;
    bool reussi = false;
};
using TemoinAffinite = std::function<void(const AppelAffinite &)>;

// Sets the function told of each call (none by default; never called outside Windows) and returns
// the previous one.
TemoinAffinite definirTemoinAffinite(TemoinAffinite temoin);
