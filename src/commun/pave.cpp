#include "commun/pave.h"

#include "commun/chiffres_clavier.h"
#include "commun/elements_communs.h"
#include "commun/onde_encre.h"
#include "commun/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int largeurTouche = 74;
constexpr int hauteurTouche = 60;
constexpr int margeTouche = 5;
constexpr qreal rayonTouche = 14;
constexpr int tailleInscription = 24;
constexpr int margeInscription = 6;
constexpr int dureeFondMs = 200;
constexpr double opaciteInactive = 0.35;

constexpr int diametrePoint = 16;
constexpr int margePoint = 7;
constexpr int traitPoint = 2;

} // namespace

// One key. A button, so that screen readers see one and Space/Enter press it when it has keyboard
// focus; "active" is the widget's enabled state, so an inactive key gets no clicks at all. It
// ripples at every press the button reports, Space's and a drag back onto it included, as a key
// of a physical keypad goes down.
class PaveNumerique::Touche final : public BoutonAOnde
{
public:
    struct Champs
    {
        QString inscription;
        QString icone; // ligature name in the icon font; shown instead of inscription
        bool principale = false;
        QString annonce;
    };

    Touche(const Champs &champs, std::function<void()> action, QWidget *parent);

    void definirActive(bool active) { setEnabled(active); }
    void definirInscription(const QString &inscription);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF forme() const;
    QColor fondVoulu() const;
    QColor premierPlan() const;
    QFont policeInscription() const;

    Champs m_champs;
    QColor m_fond;
    QVariantAnimation m_animationFond;
};

PaveNumerique::Touche::Touche(const Champs &champs, std::function<void()> action, QWidget *parent)
    : BoutonAOnde(parent, AppuisOnde::tousLesAppuis), m_champs(champs)
{
    setFixedSize(largeurTouche + 2 * margeTouche, hauteurTouche + 2 * margeTouche);
    // Mouse clicks must not pull focus onto the keypad; Tab still reaches every key.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_champs.annonce.isEmpty() ? m_champs.inscription : m_champs.annonce);
    m_fond = fondVoulu();

    m_animationFond.setDuration(dureeFondMs);
    connect(&m_animationFond, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fond = v.value<QColor>();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void PaveNumerique::Touche::definirInscription(const QString &inscription)
{
    if (inscription == m_champs.inscription)
        return;
    m_champs.inscription = inscription;
    if (m_champs.annonce.isEmpty())
        setAccessibleName(inscription);
    update();
}

QRectF PaveNumerique::Touche::forme() const
{
    return QRectF(margeTouche, margeTouche, largeurTouche, hauteurTouche);
}

QColor PaveNumerique::Touche::fondVoulu() const
{
    const QRgb fond = m_champs.principale ? Palette::or_ : Palette::marineClair;
    return avecAlpha(fond, isEnabled() ? 1.0 : opaciteInactive);
}

QColor PaveNumerique::Touche::premierPlan() const
{
    return QColor::fromRgba(m_champs.principale ? Palette::marineProfond : Palette::blancCasse);
}

bool PaveNumerique::Touche::hitButton(const QPoint &pos) const
{
    QPainterPath chemin;
    chemin.addRoundedRect(forme(), rayonTouche, rayonTouche);
    return chemin.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void PaveNumerique::Touche::changeEvent(QEvent *event)
{
    BoutonAOnde::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_animationFond.stop();
    if (!isVisible()) {
        // Nothing on screen to animate from: take the new background at once.
        m_fond = fondVoulu();
        return;
    }
    m_animationFond.setStartValue(m_fond);
    m_animationFond.setEndValue(fondVoulu());
    m_animationFond.start();
}

void PaveNumerique::Touche::keyPressEvent(QKeyEvent *event)
{
    // The arrows walk the grid as it is drawn (Down from 3 is 6), where a button's own arrows
    // would follow the Tab order (Down from 3 would be 4). At an edge the focus stays.
    const int key = event->key();
    const bool fleche = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (fleche && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        static_cast<PaveNumerique *>(parentWidget())->deplacerFocus(this, key);
        return;
    }
    BoutonAOnde::keyPressEvent(event);
}

void PaveNumerique::Touche::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath chemin;
    chemin.addRoundedRect(forme(), rayonTouche, rayonTouche);
    peintre.fillPath(chemin, m_fond);
    if (isEnabled() && underMouse())
        peintre.fillPath(chemin, avecAlpha(premierPlan().rgba(), 0.06));
    onde().peindre(peintre, chemin, premierPlan().rgba());
    // No focus outline of its own: the window's focus ring goes round the key.

    peintre.setPen(premierPlan());
    if (!m_champs.icone.isEmpty()) {
        peintre.setFont(policeIcones(tailleInscription));
        peintre.drawText(forme(), Qt::AlignCenter, m_champs.icone);
        return;
    }
    peintre.setFont(policeInscription());
    peintre.drawText(forme(), Qt::AlignCenter, m_champs.inscription);
}

QFont PaveNumerique::Touche::policeInscription() const
{
    QFont police = font();
    police.setPixelSize(tailleInscription);
    police.setWeight(QFont::DemiBold);
    // A long validation label ("Afficher") would spill out of the 74-pixel key at full size:
    // shrink it until it fits, as digits and "OK" never need.
    const int disponible = largeurTouche - 2 * margeInscription;
    const int largeur = QFontMetrics(police).horizontalAdvance(m_champs.inscription);
    if (largeur > disponible)
        police.setPixelSize(std::max(10, tailleInscription * disponible / largeur));
    return police;
}

// ---------------------------------------------------------------------------------------------

PointsDuCode::PointsDuCode(QWidget *parent) : QWidget(parent)
{
    donnerRoleAccessible<PointsDuCode, QAccessible::StaticText>();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    definir(0, 0);
}

QString PointsDuCode::texteAccessible(int saisis, int total)
{
    const QString pluriel = saisis > 1 ? QStringLiteral("s") : QString();
    return QStringLiteral("%1 chiffre%2 sur %3 saisi%2")
        .arg(QString::number(saisis), pluriel, QString::number(total));
}

void PointsDuCode::definir(int total, int saisis)
{
    m_total = std::max(0, total);
    m_saisis = std::max(0, saisis);
    setFixedSize(m_total * (diametrePoint + 2 * margePoint), diametrePoint);
    const QString texte = texteAccessible(m_saisis, m_total);
    if (accessibleName() != texte)
        setAccessibleName(texte);
    update();
}

void PointsDuCode::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const qreal demiTrait = traitPoint / 2.0;
    for (int i = 0; i < m_total; ++i) {
        const bool plein = i < m_saisis;
        const QRgb couleur = plein ? Palette::or_ : Palette::grisBleuAttenue;
        const qreal gauche = i * (diametrePoint + 2 * margePoint) + margePoint;
        // The border lies inside the 16-pixel disc, as the design measures it.
        const QRectF disque(gauche + demiTrait, demiTrait, diametrePoint - traitPoint, diametrePoint - traitPoint);
        peintre.setPen(QPen(QColor::fromRgba(couleur), traitPoint));
        peintre.setBrush(plein ? QBrush(QColor::fromRgba(couleur)) : QBrush(Qt::NoBrush));
        peintre.drawEllipse(disque);
    }
}

// ---------------------------------------------------------------------------------------------

PaveNumerique::PaveNumerique(QWidget *parent) : PaveNumerique(Champs(), parent) {}

PaveNumerique::PaveNumerique(const Champs &champs, QWidget *parent) : QWidget(parent), m_champs(champs)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    m_points = new PointsDuCode(this);
    m_points->setObjectName(QStringLiteral("pointsDuCode"));
    // The count said after each digit typed or erased. The keys' descriptions hold it too, but a
    // description that changes is not spoken everywhere (Qt 6.4's Linux bridge sends it in a form
    // Orca cannot read): a notification that appears is. Out of the layout, like any announcement.
    m_annonceDecompte = new Annonce(QString(), this);
    m_annonceDecompte->setObjectName(QStringLiteral("annonceDecompte"));
    m_annonceDecompte->hide();
    colonne->addWidget(m_points, 0, Qt::AlignHCenter);
    colonne->addSpacing(18);

    const auto rangee = [colonne](std::initializer_list<QWidget *> touches) {
        auto *ligne = new QHBoxLayout;
        ligne->setSpacing(0);
        ligne->addStretch();
        for (QWidget *touche : touches)
            ligne->addWidget(touche);
        ligne->addStretch();
        colonne->addLayout(ligne);
    };
    // Keys are made in reading order (1 to 9, then erase, 0, validate): Tab follows the order in
    // which widgets are made, so the keypad reads the same wherever it is placed.
    const auto chiffre = [this](int valeur) {
        const QChar c(u'0' + valeur);
        m_chiffres[valeur] = new Touche({.inscription = QString(c), .icone = {}, .principale = false, .annonce = {}},
                                        [this, c] { ajouter(c); }, this);
        m_chiffres[valeur]->setObjectName(QStringLiteral("touche") + c);
    };
    for (int valeur = 1; valeur <= 9; ++valeur)
        chiffre(valeur);
    for (int debut : {1, 4, 7}) {
        rangee({m_chiffres[debut], m_chiffres[debut + 1], m_chiffres[debut + 2]});
        colonne->addSpacing(10);
    }
    m_effacer = new Touche({.inscription = {},
                            .icone = QStringLiteral("backspace"),
                            .principale = false,
                            .annonce = QStringLiteral("Effacer le dernier chiffre")},
                           [this] { effacer(); }, this);
    m_effacer->setObjectName(QStringLiteral("toucheEffacer"));
    chiffre(0);
    m_valider = new Touche({.inscription = m_champs.libelleValidation,
                            .icone = {},
                            .principale = true,
                            .annonce = QStringLiteral("Valider le code")},
                           [this] { valider(); }, this);
    m_valider->setObjectName(QStringLiteral("toucheValider"));
    rangee({m_effacer, m_chiffres[0], m_valider});

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    actualiser();
    // Every key press of the application passes here first, so that the keypad takes the keyboard
    // whatever has the focus in its window; it lets everything else through untouched.
    qApp->installEventFilter(this);
}

void PaveNumerique::definir(const Champs &champs)
{
    m_champs = champs;
    actualiser();
}

QWidget *PaveNumerique::premiereTouche() const
{
    return m_chiffres[1];
}

bool PaveNumerique::validationPossible() const
{
    return m_champs.actif && m_champs.code.size() >= m_champs.longueur;
}

void PaveNumerique::actualiser()
{
    m_points->definir(m_champs.longueur, int(m_champs.code.size()));
    // The dots change without the focus moving: as the description of every key, the count is
    // spoken by a screen reader at each digit (a change on the focused control is announced).
    const QString decompte = m_points->accessibleName();
    for (QWidget *touche : findChildren<Touche *>(Qt::FindDirectChildrenOnly)) {
        if (touche->accessibleDescription() != decompte)
            touche->setAccessibleDescription(decompte);
    }
    // Only what a key press changed: a code the owner clears after a check is said by its message.
    if (m_saisie && (m_annonceDecompte->isHidden() || m_annonceDecompte->accessibleName() != decompte)) {
        m_annonceDecompte->hide();
        m_annonceDecompte->setAccessibleName(decompte);
        m_annonceDecompte->show();
    }
    for (Touche *touche : m_chiffres)
        touche->definirActive(m_champs.actif);
    m_effacer->definirActive(m_champs.actif && !m_champs.code.isEmpty());
    m_valider->definirActive(validationPossible());
    m_valider->definirInscription(m_champs.libelleValidation);
}

void PaveNumerique::ajouter(QChar chiffre)
{
    if (!m_champs.actif || m_champs.code.size() >= m_champs.longueur)
        return;
    // Touch devices give a light selection haptic here; a desktop has none, so none is requested.
    // Written in one allocation of its final size, so no shorter copy is left behind.
    QString code;
    code.reserve(m_champs.code.size() + 1);
    code.append(m_champs.code).append(chiffre);
    saisir(TexteSecret(std::move(code)));
}

void PaveNumerique::effacer()
{
    if (!m_champs.actif || m_champs.code.isEmpty())
        return;
    saisir(TexteSecret(m_champs.code.chopped(1)));
}

void PaveNumerique::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A keypad that comes back says nothing of the count it had: it would appear again with it.
    if (!event->spontaneous())
        m_annonceDecompte->hide();
}

void PaveNumerique::saisir(TexteSecret code)
{
    m_saisie = true;
    emit surChangement(code);
    m_saisie = false;
}

void PaveNumerique::valider()
{
    // Same rule as the key's enabled state, checked again so that no other path can validate a
    // short code.
    if (validationPossible())
        emit surValidation();
}

std::array<PaveNumerique::Touche *, 12> PaveNumerique::grille() const
{
    return {m_chiffres[1], m_chiffres[2], m_chiffres[3], m_chiffres[4], m_chiffres[5], m_chiffres[6],
            m_chiffres[7], m_chiffres[8], m_chiffres[9], m_effacer,     m_chiffres[0], m_valider};
}

PaveNumerique::Touche *PaveNumerique::toucheDuClavier(const QKeyEvent &event) const
{
    if (const std::optional<int> chiffre = chiffreDeLaTouche(event))
        return m_chiffres[*chiffre];
    const Qt::KeyboardModifiers modificateurs = event.modifiers() & ~Qt::KeypadModifier;
    if (modificateurs != Qt::NoModifier)
        return nullptr;
    if (event.key() == Qt::Key_Backspace)
        return m_effacer;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return m_valider;
    return nullptr;
}

bool PaveNumerique::prendLeClavier(const QWidget *cible, const QKeyEvent &event) const
{
    if (!cible || !isVisible() || cible->window() != window())
        return false;
    // A text field types its own characters (none of the keypad's owners has one today).
    if (cible->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    const bool entree = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    // The focused button of another part of the window keeps Enter, as every button does.
    if (entree) {
        const auto *bouton = qobject_cast<const QAbstractButton *>(cible);
        if (bouton && bouton->parentWidget() != this)
            return false;
    }
    return true;
}

bool PaveNumerique::eventFilter(QObject *objet, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !objet->isWidgetType())
        return QWidget::eventFilter(objet, event);
    auto *cible = static_cast<QWidget *>(objet);
    const auto *touche = static_cast<QKeyEvent *>(event);
    if (!prendLeClavier(cible, *touche))
        return false;
    Touche *visee = toucheDuClavier(*touche);
    if (!visee)
        return false;
    // Enter held down must not validate twice; a digit or erase held repeats, as in a text field.
    if (visee != m_valider || !touche->isAutoRepeat()) {
        // A key the on-screen keypad would not take (disabled) takes nothing from the keyboard
        // either; click() gives the press its ripple and the key its action.
        if (visee->isEnabled())
            visee->click();
    }
    return true;
}

bool PaveNumerique::deplacerFocus(const Touche *depuis, int key)
{
    const auto cles = grille();
    const int index = int(std::find(cles.cbegin(), cles.cend(), depuis) - cles.cbegin());
    const int pasLigne = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
    const int pasColonne = key == Qt::Key_Right ? 1 : key == Qt::Key_Left ? -1 : 0;
    int ligne = index / 3 + pasLigne;
    int colonne = index % 3 + pasColonne;
    // Over keys that cannot take the focus (erase with nothing typed, validation too early).
    for (; ligne >= 0 && ligne < 4 && colonne >= 0 && colonne < 3; ligne += pasLigne, colonne += pasColonne) {
        Touche *suivante = cles[std::size_t(ligne * 3 + colonne)];
        if (suivante->isEnabled()) {
            suivante->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}
