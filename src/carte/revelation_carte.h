#pragma once

#include "carte/garde_capture.h"
#include "secrets/texte_secret.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class AnneauDeProgression;
class CanalHote;
class Libelle;
class PaveNumerique;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;
class TubeQuiSeVide;

enum class EtapeRevelation { ferme, demandeCode, affiche, voile };

// The guarded reveal of the card's full number: the card's code typed on the keypad, then the
// number for ten seconds beside the emptying tube, with screen capture forbidden meanwhile,
// then the reminder that a bank code is personal.
//
// The number and the code are held in scrubbed buffers only (TexteSecret): overwritten when the
// number is veiled, when the request has come back and when the block goes. The number's label
// is neither selectable nor copyable. Capture is forbidden before the number reaches the screen
// and allowed again only once the window has been repainted without it.
class BlocRevelationCarte : public QWidget
{
    Q_OBJECT

public:
    // Sends the typed code and gives the full number, or nothing when the server sent none;
    // throws ErreurApi when the server refuses or cannot be reached. The code is handed over: the
    // operation (in the end the client, once the request body is written) scrubs it.
    using Reveler = std::function<QCoro::Task<std::optional<QString>>(TexteSecret code)>;

    static constexpr std::chrono::milliseconds dureeAffichage{10000};

    struct Reglages
    {
        std::chrono::milliseconds duree = dureeAffichage; // how long the number stays shown
        CanalHote *canal = nullptr;                       // nullptr: CanalHote::application()
    };

    BlocRevelationCarte(Reveler reveler, int longueur, QWidget *parent = nullptr);
    BlocRevelationCarte(Reveler reveler, int longueur, Reglages reglages, QWidget *parent = nullptr);
    // Stops the clock without veiling and allows capture again.
    ~BlocRevelationCarte() override;

    EtapeRevelation etape() const { return m_etape; }
    bool chargement() const { return m_chargement; }
    const std::optional<QString> &erreur() const { return m_erreur; }
    // Whether the full number is held in memory at all (only in the step affiche).
    bool numeroTenu() const { return !m_numero.estVide(); }
    // Drops a card code typed and not sent; with aussiLeNumero, veils a number on show at once.
    void oublier(bool aussiLeNumero);

private:
    void ouvrir();
    void annuler();
    void recommencer();
    void changerCode(TexteSecret &code);
    QCoro::Task<> verifier();
    void afficher(TexteSecret numero);
    void echouer(const QString &message);
    void voiler();
    // The window is minimised or hidden: a number that comes back then is not shown.
    bool horsDeVue() const;
    // Goes to the veiled step with a number that was never shown, scrubbed; capture allowed again if
    // it had been forbidden for it.
    void laisserVoile(TexteSecret &numero, bool captureInterdite);
    void autoriserCapture();
    void demarrerTube();
    void annoncer();

    void actualiser();
    void actualiserDemande();
    // Whether the focus is in the block, or nowhere: only then does a change of step move it.
    bool focusDansLeBloc() const;
    // Scrolls the enclosing page so that the whole block is in view.
    void montrerEnEntier();

protected:
    // While the keypad or the number has just opened, the block stays in view as it grows.
    void resizeEvent(QResizeEvent *evenement) override;

private:
    // The view of one step, and the widget in it that takes the focus when it replaces another.
    struct PageEtape
    {
        QWidget *page = nullptr;
        QWidget *focus = nullptr;
    };

    void remplacerPage();
    PageEtape boutonOuvrir();
    PageEtape demandeDeCode();
    PageEtape numeroAffiche();
    PageEtape apresVoilement();

    Reveler m_reveler;
    int m_longueur;
    Reglages m_reglages;
    GardeCapture m_garde;

    EtapeRevelation m_etape = EtapeRevelation::ferme;
    TexteSecret m_code;
    TexteSecret m_numero;
    std::optional<QString> m_erreur;
    bool m_chargement = false;
    QVariantAnimation *m_tube = nullptr; // created on first use

    QVBoxLayout *m_disposition = nullptr;
    QWidget *m_page = nullptr;
    std::optional<EtapeRevelation> m_etapeDessinee;
    QPointer<PaveNumerique> m_pave;
    QPointer<QWidget> m_attente;
    QPointer<AnneauDeProgression> m_anneau; // inside m_attente
    QPointer<QWidget> m_boiteErreur;
    QPointer<Libelle> m_texteErreur;
    QPointer<QPushButton> m_annuler;
    QPointer<QLabel> m_libelleNumero;
    QPointer<TubeQuiSeVide> m_tubeDessine;
    QPointer<QWidget> m_annonceNumero;
    bool m_garderEnVue = false;
    // Capture allowed again by a veil, nothing asked since: the block's end need not ask it again.
    bool m_captureRendue = false;
};
