#pragma once

#include "noyau/ecran_ouverture_base.h"

#include <chrono>

class Ouverture;
class QPushButton;
class QTimer;
class QVBoxLayout;

// How long the verification screen waits before offering to continue without the version.
inline constexpr std::chrono::milliseconds delaiAvantContinuerParDefaut{5000};

// Shown while the version is checked. After its delay it offers to go on without waiting.
// This widget is "ecranDeVerification"; children: "anneauVerification", "texteVerification",
// "noteVerification", and, once offered, "boutonContinuerSansAttendre".
class EcranDeVerification : public EcranOuverture
{
    Q_OBJECT
public:
    explicit EcranDeVerification(Ouverture &ouverture,
                                 std::chrono::milliseconds delaiAvantContinuer = delaiAvantContinuerParDefaut,
                                 QWidget *parent = nullptr);

    bool offreDeContinuer() const { return m_offreDeContinuer; }

protected:
    void showEvent(QShowEvent *evenement) override;
    void hideEvent(QHideEvent *evenement) override;

private:
    void offrirDeContinuer();
    void continuer();

    Ouverture &m_ouverture;
    bool m_offreDeContinuer = false;
    bool m_minuterieLancee = false;
    QTimer *m_minuterie;
    QVBoxLayout *m_colonne;
    QPushButton *m_bouton = nullptr;
};
