/*
 * Swaps parts of an opening screen in place as its state changes: a banner inside a box layout, a
 * frame around lasting content, and the Tab order. Both poser() methods compare the new values
 * with those last shown and return early when they match, so a refresh may call them freely. A
 * replaced widget is hidden and left to deleteLater(), which lets a signal handler still running
 * inside it finish.
 */
#include "ecrans_ouverture/pieces_ecrans.h"

#include "commun/cadre_ouverture.h"

#include <QBoxLayout>
#include <QPushButton>

#include <utility>

EmplacementBandeau::EmplacementBandeau(QBoxLayout *disposition, int index)
    : m_disposition(disposition), m_index(index)
{
}

void EmplacementBandeau::poser(const std::optional<QString> &erreur, const std::optional<QString> &message,
                               std::function<void()> reessayer)
{
    const bool avecReessayer = bool(reessayer);
    // Of the retry action only its presence is compared, since a std::function has no equality:
    // with the same texts, the callable given first stays in use.
    if (m_bandeau && erreur == m_erreur && message == m_message && avecReessayer == m_avecReessayer)
        return;
    m_erreur = erreur;
    m_message = message;
    m_avecReessayer = avecReessayer;

    auto *nouveau = new BandeauErreur(erreur, message, std::move(reessayer));
    if (m_bandeau) {
        // replaceWidget() returns the old layout item, which the caller owns; deleting it leaves
        // the old banner alive. The new one takes its position, so m_index serves only the first
        // insertion.
        delete m_disposition->replaceWidget(m_bandeau, nouveau);
        m_bandeau->hide();
        m_bandeau->deleteLater();
    } else {
        m_disposition->insertWidget(m_index, nouveau);
    }
    m_bandeau = nouveau;
    // A banner with something to say is shown at once, not at the next pass of the event loop;
    // an empty one keeps itself hidden.
    if ((erreur || message) && m_disposition->parentWidget() && m_disposition->parentWidget()->isVisible())
        nouveau->show();
}

CoquilleRemplacable::CoquilleRemplacable(QWidget *ecran, QWidget *contenu, std::function<void()> retour)
    : m_ecran(ecran), m_contenu(contenu), m_retour(std::move(retour))
{
    auto *disposition = new QVBoxLayout(ecran);
    disposition->setContentsMargins(0, 0, 0, 0);
}

void CoquilleRemplacable::poser(const QString &titre, const std::optional<QString> &sousTitre)
{
    if (m_coquille && titre == m_titre && sousTitre == m_sousTitre)
        return;
    m_titre = titre;
    m_sousTitre = sousTitre;
    Coquille *ancienne = m_coquille;
    if (ancienne)
        m_contenu->setParent(nullptr); // taken out of the old frame before it goes
    m_coquille = new Coquille(m_contenu, titre, sousTitre, m_retour, m_ecran);
    m_coquille->setObjectName(QStringLiteral("coquille"));
    m_ecran->layout()->addWidget(m_coquille);
    if (ancienne) {
        // setParent() hid the content, and a child added to a visible parent stays hidden until
        // shown.
        m_contenu->show();
        m_coquille->show();
        ancienne->hide();
        ancienne->deleteLater(); // its back button may be what caused the change
    }
}

QPushButton *CoquilleRemplacable::boutonRetour() const
{
    return m_coquille ? m_coquille->findChild<QPushButton *>(QStringLiteral("boutonRetour")) : nullptr;
}

void chainerTabulation(const QList<QWidget *> &widgets)
{
    QWidget *precedent = nullptr;
    for (QWidget *widget : widgets) {
        if (!widget || widget->focusPolicy() == Qt::NoFocus)
            continue;
        // For A, null, B the single call made is setTabOrder(A, B).
        if (precedent)
            QWidget::setTabOrder(precedent, widget);
        precedent = widget;
    }
}
