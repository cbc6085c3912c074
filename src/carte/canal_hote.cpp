#include "carte/canal_hote.h"

#include <QVariantMap>

#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <QGuiApplication>
#include <QWindow>

#include <windows.h>

// Older SDKs lack the Windows 10 (2004) value.
#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif
#endif

namespace {

const QString cleActif = QStringLiteral("actif");

std::optional<bool> lireActif(const QVariant &argument)
{
    if (argument.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant actif = argument.toMap().value(cleActif);
    if (actif.typeId() != QMetaType::Bool)
        return std::nullopt;
    return actif.toBool();
}

TemoinAffinite &temoinAffinite()
{
    static TemoinAffinite temoin;
    return temoin;
}

#ifdef Q_OS_WIN
BOOL changerAffinite(HWND hwnd, DWORD valeur)
{
    const BOOL fait = SetWindowDisplayAffinity(hwnd, valeur);
    if (const TemoinAffinite &temoin = temoinAffinite())
        temoin(AppelAffinite{reinterpret_cast<quintptr>(hwnd), quint32(valeur), fait != FALSE});
    return fait;
}

// Every top-level window, popups and dialogs included, so no part of the program shows in a
// capture. Windows older than 10 (2004) refuse the exclusion; there the window is at least
// captured black.
ReponseHote bloquerCapture(bool actif)
{
    bool reussi = true;
    const auto fenetres = QGuiApplication::topLevelWindows();
    for (QWindow *fenetre : fenetres) {
        if (!fenetre->handle())
            continue; // no native window yet: winId() would create one
        const HWND hwnd = reinterpret_cast<HWND>(fenetre->winId());
        const BOOL fait = actif ? (changerAffinite(hwnd, WDA_EXCLUDEFROMCAPTURE)
                                   || changerAffinite(hwnd, WDA_MONITOR))
                                : changerAffinite(hwnd, WDA_NONE);
        reussi = reussi && fait;
    }
    return reussi ? ReponseHote::ok : ReponseHote::erreur;
}
#endif

} // namespace

CanalHote::CanalHote(QString nom, Gestionnaire gestionnaire)
    : m_nom(std::move(nom)), m_gestionnaire(std::move(gestionnaire))
{
}

CanalHote &CanalHote::application()
{
    static CanalHote canal(nomApplication, gestionnaireDeLaFenetre);
    return canal;
}

QCoro::Task<ReponseHote> CanalHote::appeler(QString methode, QVariant argument)
{
    // A copy: a coroutine lambda's captures live in the function object, which a test may
    // replace while this call is still waiting.
    const Gestionnaire gestionnaire = m_gestionnaire;
    if (!gestionnaire)
        co_return ReponseHote::nonPrisEnCharge;
    AppelHote appel{m_nom, std::move(methode), std::move(argument)};
    try {
        // The call is named, not a temporary of the co_await expression: GCC 12 destroys an
        // aggregate temporary there twice.
        auto tache = gestionnaire(std::move(appel));
        co_return co_await tache;
    } catch (...) {
        co_return ReponseHote::erreur;
    }
}

CanalHote::Gestionnaire CanalHote::definirGestionnaire(Gestionnaire gestionnaire)
{
    return std::exchange(m_gestionnaire, std::move(gestionnaire));
}

QCoro::Task<ReponseHote> gestionnaireDeLaFenetre(AppelHote appel)
{
    if (appel.canal != CanalHote::nomApplication || appel.methode != CanalHote::captureBloquee)
        co_return ReponseHote::nonPrisEnCharge;
    const std::optional<bool> actif = lireActif(appel.argument);
    if (!actif)
        co_return ReponseHote::erreur;
#ifdef Q_OS_WIN
    co_return bloquerCapture(*actif);
#else
    co_return ReponseHote::nonPrisEnCharge;
#endif
}

QVariant argumentCaptureBloquee(bool actif)
{
    return QVariantMap{{cleActif, actif}};
}

TemoinAffinite definirTemoinAffinite(TemoinAffinite temoin)
{
    return std::exchange(temoinAffinite(), std::move(temoin));
}
