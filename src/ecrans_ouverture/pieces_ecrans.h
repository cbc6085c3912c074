#pragma once

// What the opening screens share to follow the opening state in place: a banner slot, a frame
// whose title may change, and the keyboard order of their controls.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class BandeauErreur;
class Coquille;
class QBoxLayout;
class QPushButton;
class QWidget;

// The banner at one place of a layout. A new banner replaces the old one only when what it
// shows changes, so a refresh does not announce the same error to screen readers again.
// The old banner is deleted later: its own retry button may be what caused the refresh.
class EmplacementBandeau
{
public:
    EmplacementBandeau(QBoxLayout *disposition, int index);

    void poser(const std::optional<QString> &erreur, const std::optional<QString> &message,
               std::function<void()> reessayer);
    BandeauErreur *bandeau() const { return m_bandeau; }

private:
    QBoxLayout *m_disposition;
    int m_index;
    BandeauErreur *m_bandeau = nullptr;
    std::optional<QString> m_erreur;
    std::optional<QString> m_message;
    bool m_avecReessayer = false;
};

// A screen's Coquille, rebuilt around the same content when the title or subtitle that the state
// gives changes (they normally change only with the step, when the whole screen is replaced).
class CoquilleRemplacable
{
public:
    CoquilleRemplacable(QWidget *ecran, QWidget *contenu, std::function<void()> retour);

    void poser(const QString &titre, const std::optional<QString> &sousTitre);
    Coquille *coquille() const { return m_coquille; }
    // The frame's back button, or null without a back action.
    QPushButton *boutonRetour() const;

private:
    QWidget *m_ecran;
    QWidget *m_contenu;
    std::function<void()> m_retour;
    Coquille *m_coquille = nullptr;
    QString m_titre;
    std::optional<QString> m_sousTitre;
};

// Tab goes through the widgets in the given order (null ones and those that take no focus
// are left out).
void chainerTabulation(const QList<QWidget *> &widgets);
