#include "ecrans_ouverture/ecrans_ouverture.h"

#include "commun/anneau_progression.h"
#include "commun/cadre_ouverture.h"
#include "commun/controles_choix.h"
#include "commun/disposition_flux.h"
#include "ecrans_ouverture/pieces_ecrans.h"
#include "noyau/ouverture.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A centred field whose hint stays while it has the focus and nothing is typed: the hint is then
// laid out from the left, with a margin that keeps it centred, so that the caret blinks before
// its first letter (Qt would hide a centred hint under the focus, and a caret in the middle of a
// centred hint would cut it in two). The first character typed centres the text again.
class ChampCentre : public QLineEdit
{
public:
    explicit ChampCentre(QWidget *parent) : QLineEdit(parent)
    {
        connect(this, &QLineEdit::textChanged, this, &ChampCentre::placer);
    }

protected:
    void focusInEvent(QFocusEvent *evenement) override
    {
        placer();
        QLineEdit::focusInEvent(evenement);
    }
    void focusOutEvent(QFocusEvent *evenement) override
    {
        QLineEdit::focusOutEvent(evenement);
        placer();
    }
    void resizeEvent(QResizeEvent *evenement) override
    {
        QLineEdit::resizeEvent(evenement);
        placer();
    }
    void changeEvent(QEvent *evenement) override
    {
        QLineEdit::changeEvent(evenement);
        if (evenement->type() == QEvent::FontChange || evenement->type() == QEvent::StyleChange)
            placer();
    }

private:
    void placer()
    {
        const bool indice = hasFocus() && text().isEmpty() && !placeholderText().isEmpty();
        int marge = 0;
        if (indice) {
            QStyleOptionFrame option;
            initStyleOption(&option);
            const QRect zone = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
            // The advance counts the letter spacing after the last letter too, which shows nothing;
            // Qt's own inner margin (2 pixels) comes before the hint as before the text.
            const int largeur = fontMetrics().horizontalAdvance(placeholderText()) - qRound(font().letterSpacing());
            marge = std::max(0, (zone.width() - largeur) / 2 - 2);
        }
        const Qt::Alignment voulue = (indice ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
        if (alignment() != voulue)
            setAlignment(voulue);
        if (textMargins().left() != marge)
            setTextMargins(marge, 0, 0, 0);
    }
};

QLineEdit *champCode(QWidget *parent)
{
    auto *champ = new ChampCentre(parent);
    champ->setObjectName(QStringLiteral("champCodeEspace"));
    champ->setFont(policeTexte(22, 700, 6));
    champ->setAlignment(Qt::AlignCenter);
    champ->setPlaceholderText(QStringLiteral("code de l’espace"));
    champ->setAccessibleName(QStringLiteral("Code de l’espace"));
    champ->setEchoMode(QLineEdit::Normal);
    return champ;
}

} // namespace

EcranCodeEspace::EcranCodeEspace(Ouverture &ouverture, QWidget *parent)
    : EcranOuverture(parent), m_ouverture(ouverture)
{
    setObjectName(QStringLiteral("ecranCodeEspace"));
    // The empty function means that this screen gives the frame no return action.
    m_cadre = std::make_unique<CoquilleRemplacable>(this, construireContenu(), std::function<void()>());
    m_cadre->poser(QStringLiteral("Ouvrir mon espace"),
                   QStringLiteral("Choisissez le type de compte, puis saisissez le code de votre espace. "
                                  "C’est le code que vous avez reçu à la création."));
    // Runs before setFocus() because it may enable or disable the field, and a disabled field does
    // not take the focus.
    rafraichir();
    m_champ->setFocus();
}

EcranCodeEspace::~EcranCodeEspace()
{
    // The typed code does not outlive the screen, nor stay in the field's undo history.
    m_champ->setText(QString());
}

QWidget *EcranCodeEspace::construireContenu()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuCodeEspace"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_bandeau = std::make_unique<EmplacementBandeau>(colonne, 0);

    m_zonePuces = new QWidget(contenu);
    m_zonePuces->setObjectName(QStringLiteral("pucesTypes"));
    new DispositionFlux(m_zonePuces, 8, 8);
    m_zonePuces->setAccessibleName(QStringLiteral("Type de compte"));
    m_zonePuces->setVisible(false); // until there are types
    colonne->addWidget(m_zonePuces);

    colonne->addSpacing(20);
    m_champ = champCode(contenu);
    connect(m_champ, &QLineEdit::returnPressed, this, &EcranCodeEspace::valider);
    colonne->addWidget(m_champ);

    colonne->addSpacing(12);
    m_case = new CaseADeuxLignes(QStringLiteral("Me reconnaître sur cet appareil pendant 30 jours"),
                                 QStringLiteral("Sans cette case, l’appareil est oublié au bout de 30 minutes."),
                                 contenu);
    m_case->caseACocher()->setObjectName(QStringLiteral("caseSeSouvenir"));
    m_case->caseACocher()->setChecked(m_seSouvenir);
    connect(m_case->caseACocher(), &QCheckBox::toggled, this, [this](bool coche) { m_seSouvenir = coche; });
    colonne->addWidget(m_case);

    colonne->addSpacing(10);
    m_bouton = new QPushButton(QStringLiteral("Continuer"), contenu);
    m_bouton->setObjectName(QStringLiteral("boutonContinuer"));
    m_bouton->setProperty("variante", "rempli");
    m_bouton->setAccessibleName(QStringLiteral("Continuer"));
    m_bouton->setMinimumHeight(52);
    auto *dansLeBouton = new QHBoxLayout(m_bouton);
    dansLeBouton->setContentsMargins(0, 0, 0, 0);
    m_anneau = new AnneauDeProgression(22, 2.4, QColor::fromRgba(Palette::or_), m_bouton);
    m_anneau->setObjectName(QStringLiteral("anneauContinuer"));
    m_anneau->hide();
    dansLeBouton->addWidget(m_anneau, 0, Qt::AlignCenter);
    connect(m_bouton, &QPushButton::clicked, this, &EcranCodeEspace::valider);
    colonne->addWidget(m_bouton);
    return contenu;
}

void EcranCodeEspace::rafraichir()
{
    const EtatOuverture &etat = m_ouverture.etat();
    const bool chargement = etat.chargement;

    // A retry restarts the whole opening; it is offered only while nothing is loading.
    std::function<void()> reessayer;
    // While loading, the function stays empty and the banner is given no retry.
    if (!chargement)
        reessayer = [this] { lancerSansAttendre(m_ouverture.demarrer()); };
    m_bandeau->poser(etat.erreur, etat.message, std::move(reessayer));

    // Chips are rebuilt only when the list differs, so an ordinary refresh does not destroy the
    // one that has the focus.
    if (etat.types != m_typesAffiches)
        poserPuces(etat.types);
    // Needed after a rebuild, since new chips start unchecked while m_typeChoisi still holds the
    // earlier choice.
    synchroniserPuces();

    m_champ->setEnabled(!chargement);
    m_bouton->setEnabled(!chargement);
    m_bouton->setText(chargement ? QString() : QStringLiteral("Continuer"));
    m_anneau->setVisible(chargement);
    m_case->caseACocher()->setChecked(m_seSouvenir);

    // Disabling the field moved the keyboard focus away; bring it back for the next attempt.
    if (m_chargementAffiche && !chargement && m_rendreLeFocus) {
        // Cleared once used, so that a later loading not started from the field or the button does
        // not pull the focus here.
        m_rendreLeFocus = false;
        m_champ->setFocus();
    }
    m_chargementAffiche = chargement;
    ordonnerTabulation();
}

QWidget *EcranCodeEspace::focusInitial() const
{
    return m_champ->isEnabled() ? m_champ : EcranOuverture::focusInitial();
}

void EcranCodeEspace::poserPuces(const QList<TypeDeCompte> &types)
{
    // Deleting a chip also takes it out of the layout. The list is emptied straight after, so that
    // it keeps no dangling pointer.
    qDeleteAll(m_puces);
    m_puces.clear();
    m_typesAffiches = types;
    for (const TypeDeCompte &type : types) {
        auto *puce = new PuceDeChoix(type.libelle, m_zonePuces);
        puce->setObjectName(QStringLiteral("puce_") + type.cle);
        // synchroniserPuces() reads this property to find the type of each chip.
        puce->setProperty("cle", type.cle);
        // The key is copied, since the reference to the loop's type would not be valid at the time
        // of a click.
        connect(puce, &PuceDeChoix::clicked, this, [this, cle = type.cle] { choisirType(cle); });
        m_zonePuces->layout()->addWidget(puce);
        m_puces.append(puce);
    }
    m_zonePuces->setVisible(!m_puces.isEmpty());
}

void EcranCodeEspace::synchroniserPuces()
{
    // Radio buttons for screen readers and arrow keys; exclusivity is lifted while the state is
    // set, since an exclusive button refuses to be unchecked (when the chosen type has no chip).
    for (PuceDeChoix *puce : std::as_const(m_puces)) {
        puce->setAutoExclusive(false);
        // With chips "a" and "b" and "b" chosen, only the second is checked; with "c" chosen,
        // neither is.
        puce->setChecked(puce->property("cle").toString() == m_typeChoisi);
    }
    for (PuceDeChoix *puce : std::as_const(m_puces))
        puce->setAutoExclusive(true);
}

void EcranCodeEspace::choisirType(const QString &cle)
{
    // Chips stay usable while loading: the choice only matters for the next submission.
    m_typeChoisi = cle;
    synchroniserPuces();
}

void EcranCodeEspace::valider()
{
    // Spaces around the code are dropped, and a field holding nothing else counts as empty and
    // sends nothing.
    const QString code = m_champ->text().trimmed();
    if (code.isEmpty() || m_ouverture.etat().chargement)
        return;
    // Read before the request starts, because the refresh that disables both controls makes them
    // lose the focus.
    m_rendreLeFocus = m_champ->hasFocus() || m_bouton->hasFocus();
    // The call may lead to the destruction of this screen before it returns; the guarded pointer
    // then becomes null and no member is touched.
    QPointer<EcranCodeEspace> garde(this);
    lancerSansAttendre(m_ouverture.ouvrirAvecCodeEspace(code, m_seSouvenir, m_typeChoisi));
    if (!garde)
        return;
    // Emptied as the request leaves, whatever its answer; setText also forgets the undo history.
    m_champ->setText(QString());
}

void EcranCodeEspace::ordonnerTabulation()
{
    QList<QWidget *> ordre;
    // A retry button comes first when there is a banner, then the chips as displayed, the field,
    // the box and the button. Chips and banner can change at each refresh, so the chain is rebuilt
    // each time.
    if (BandeauErreur *bandeau = m_bandeau->bandeau())
        ordre.append(bandeau->findChild<QPushButton *>(QStringLiteral("boutonReessayer")));
    for (PuceDeChoix *puce : std::as_const(m_puces))
        ordre.append(puce);
    ordre << m_champ << m_case->caseACocher() << m_bouton;
    chainerTabulation(ordre);
}
