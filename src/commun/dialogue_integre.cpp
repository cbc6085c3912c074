#include "commun/dialogue_integre.h"

#include "commun/elements_communs.h"
#include "commun/ombre_boite.h"
#include "commun/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr qreal rayonBoite = 16;
constexpr int margeFenetre = 24;
constexpr int largeurMinimale = 280;
constexpr int largeurMaximale = 560;
// Dark enough that the box is plainly what takes the input, light enough that the screen it
// belongs to stays recognisable.
constexpr QRgb couleurVoile = 0x99000000;

// The box itself, navy with rounded corners; a dialog to assistive technologies.
class BoiteDialogue : public QFrame
{
public:
    explicit BoiteDialogue(QWidget *parent) : QFrame(parent)
    {
        donnerRoleAccessible<BoiteDialogue, QAccessible::Dialog>();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(QColor::fromRgba(Palette::marine));
        peintre.drawRoundedRect(QRectF(rect()), rayonBoite, rayonBoite);
    }
};

bool estDansLaBoite(const QWidget *boite, const QWidget *widget)
{
    return widget && boite->isAncestorOf(widget);
}

} // namespace

DialogueIntegre::DialogueIntegre(const QString &titre, QWidget *proprietaire)
    : QWidget(proprietaire->window()), m_titre(titre), m_boite(new BoiteDialogue(this)),
      m_contenu(new QVBoxLayout), m_actions(new QHBoxLayout)
{
    setObjectName(QStringLiteral("voileDialogue"));
    hide();
    // Clicks and the wheel stop at the backdrop: nothing behind it reacts.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);

    m_boite->setObjectName(QStringLiteral("boiteDialogue"));
    m_boite->setAccessibleName(titre);
    m_boite->setGraphicsEffect(new OmbreDeBoite(rayonBoite, m_boite));
    auto *colonne = new QVBoxLayout(m_boite);
    colonne->setContentsMargins(24, 24, 24, 20);
    colonne->setSpacing(0);
    auto *entete = new Libelle(titre, {.taille = 20, .poids = 600, .couleur = Palette::creme});
    entete->setObjectName(QStringLiteral("titreDialogue"));
    colonne->addWidget(entete);
    colonne->addSpacing(16);
    m_contenu->setSpacing(0);
    colonne->addLayout(m_contenu);
    colonne->addSpacing(24);
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    colonne->addLayout(m_actions);

    QWidget *fenetre = parentWidget();
    fenetre->installEventFilter(this);
    // A screen that goes takes its dialog along, as a child window would go with its parent.
    if (proprietaire != fenetre)
        connect(proprietaire, &QObject::destroyed, this, [this] { delete this; });
}

DialogueIntegre::~DialogueIntegre() = default;

QPushButton *DialogueIntegre::ajouterBouton(const QString &texte, const QString &nomObjet)
{
    auto *bouton = new QPushButton(texte, m_boite);
    bouton->setObjectName(nomObjet);
    bouton->setProperty("variante", "texte");
    bouton->setAutoDefault(false);
    m_actions->addWidget(bouton);
    if (!m_focusInitial)
        m_focusInitial = bouton;
    return bouton;
}

void DialogueIntegre::ouvrir()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == window() && !isAncestorOf(focus))
        m_focusAvant = focus;
    placer();
    show();
    raise();
    if (m_focusInitial)
        m_focusInitial->setFocus(Qt::OtherFocusReason);
}

void DialogueIntegre::terminer(Resultat resultat)
{
    if (std::exchange(m_termine, true))
        return;
    // The focus goes back before the dialog hides, so that Qt does not first move it elsewhere.
    if (m_focusAvant && m_focusAvant->isVisible() && m_focusAvant->isEnabled())
        m_focusAvant->setFocus(Qt::OtherFocusReason);
    hide();
    emit fini(resultat);
    deleteLater();
}

int DialogueIntegre::largeurPour(int largeurFenetre, int largeurPreferee)
{
    return qBound(largeurMinimale, qMin(largeurFenetre - 2 * margeFenetre, largeurPreferee), largeurMaximale);
}

DialogueIntegre *DialogueIntegre::ouvertSur(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (DialogueIntegre *dialogue : widget->window()->findChildren<DialogueIntegre *>(Qt::FindDirectChildrenOnly))
        if (dialogue->isVisible() && !dialogue->m_termine)
            return dialogue;
    return nullptr;
}

bool DialogueIntegre::event(QEvent *evenement)
{
    // The window's shortcuts (refresh, back) belong to what is behind: a key that reaches the
    // dialog goes to its controls, then stops here.
    if (evenement->type() == QEvent::ShortcutOverride) {
        evenement->accept();
        return true;
    }
    return QWidget::event(evenement);
}

bool DialogueIntegre::eventFilter(QObject *objet, QEvent *evenement)
{
    if (objet == parentWidget()) {
        if (evenement->type() == QEvent::Resize)
            placer();
        // A screen put on the window later would be stacked over the backdrop.
        else if (evenement->type() == QEvent::ChildAdded && isVisible())
            QTimer::singleShot(0, this, [this] { raise(); });
    }
    return QWidget::eventFilter(objet, evenement);
}

QList<QWidget *> DialogueIntegre::arretsDuClavier() const
{
    // In the window's focus chain order, which is the order the controls were made in.
    QList<QWidget *> arrets;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (estDansLaBoite(m_boite, w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            arrets.append(w);
    return arrets;
}

bool DialogueIntegre::focusNextPrevChild(bool suivant)
{
    if (m_termine)
        return QWidget::focusNextPrevChild(suivant);
    // Tab and Shift+Tab go round the box and never leave it.
    const QList<QWidget *> arrets = arretsDuClavier();
    if (arrets.isEmpty())
        return true;
    const qsizetype ici = arrets.indexOf(QApplication::focusWidget());
    qsizetype cible;
    if (ici < 0)
        cible = suivant ? 0 : arrets.size() - 1;
    else
        cible = (ici + (suivant ? 1 : arrets.size() - 1)) % arrets.size();
    arrets[cible]->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DialogueIntegre::keyPressEvent(QKeyEvent *evenement)
{
    if (evenement->key() == Qt::Key_Escape && evenement->modifiers() == Qt::NoModifier) {
        rejeter();
        return;
    }
    // Whatever the box's controls did not take stops here, never reaching the screen behind.
    evenement->accept();
}

void DialogueIntegre::closeEvent(QCloseEvent *evenement)
{
    // Closed any other way than by its buttons: the answer is no.
    rejeter();
    evenement->accept();
}

void DialogueIntegre::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), QColor::fromRgba(couleurVoile));
}

void DialogueIntegre::placer()
{
    const QSize taille = parentWidget()->size();
    setGeometry(QRect(QPoint(0, 0), taille));
    const int largeur = largeurPour(taille.width(), m_largeurPreferee);
    QLayout *disposition = m_boite->layout();
    disposition->activate();
    const int naturelle = disposition->hasHeightForWidth() ? disposition->totalHeightForWidth(largeur)
                                                           : disposition->totalSizeHint().height();
    // On a window too short for it the box keeps clear of the edges as long as its content allows.
    const int hauteur = qMin(naturelle, qMax(taille.height() - 2 * margeFenetre, disposition->totalMinimumSize().height()));
    m_boite->setGeometry((taille.width() - largeur) / 2, (taille.height() - hauteur) / 2, largeur, hauteur);
}
