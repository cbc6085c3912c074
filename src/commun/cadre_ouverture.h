#pragma once

// The pieces shared by the opening screens: the brand mark, the frame of a step and the
// banner of errors and information. None holds state: each draws what it is given and calls
// back the actions it is given; screens rebuild them when the opening state changes.

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QLayout;
class QSpacerItem;

// Reads the emblem and scales it for the disc's two sizes at that device ratio, on whichever thread
// calls it: the program does it on a thread of its own while its window is built, so that the first
// frame finds the images made. Brand marks make what they miss themselves.
void preparerEmbleme(qreal ratio);

// Emblem disc, wordmark, slogan and the simulator notice, centred in a column.
// Children: "disqueEmbleme" (accessible name "Emblème Velmarin"), "motMarque",
// "sloganMarque", "avisSimulateur".
class Marque : public QWidget
{
    Q_OBJECT
public:
    explicit Marque(QWidget *parent = nullptr);

    // On a short window: a smaller emblem and tighter gaps; the texts keep their sizes.
    void definirCompacte(bool compacte);

private:
    class DisqueEmbleme;

    DisqueEmbleme *m_disque = nullptr;
    QSpacerItem *m_sousDisque = nullptr;
    QSpacerItem *m_sousSlogan = nullptr;
};

// A step's page: optional back button, brand mark, title, optional subtitle, then the content,
// in a centred column at most 520 pixels wide that scrolls when taller than the window.
// Children: "defilementCoquille" (the scroll area), "colonneCoquille", "boutonRetour" (only
// with retour), "marque", "titreCoquille", "sousTitreCoquille" (only with sousTitre); the
// content keeps its own object name.
// On a window shorter than hauteurCourte (a laptop's, 690 logical pixels, once its panel and
// title bar are gone), the brand mark and the frame's vertical gaps tighten so that a step's
// controls show on arrival; only then, and nothing else shrinks. Scrolling stays the last resort.
class Coquille : public QWidget
{
    Q_OBJECT
public:
    Coquille(QWidget *contenu, const QString &titre, std::optional<QString> sousTitre = std::nullopt,
             std::function<void()> retour = {}, QWidget *parent = nullptr);

    static constexpr int largeurMaximale = 520;
    static constexpr int hauteurCourte = 760;

    bool compacte() const { return m_compacte; }

protected:
    void resizeEvent(QResizeEvent *evenement) override;

private:
    void definirCompacte(bool compacte);

    QLayout *m_page = nullptr;
    Marque *m_marque = nullptr;
    QSpacerItem *m_sousMarque = nullptr;
    QSpacerItem *m_sousTitres = nullptr;
    QWidget *m_colonne = nullptr;
    bool m_compacte = false;
};

// An error (red) or, failing that, an information (cyan) above a screen's content, with
// 16 pixels below it. With neither it is hidden and zero pixels high. The retry button is
// offered only beside an error and only when reessayer is given.
// This widget is "bandeauErreur"; children: "boiteBandeau", "iconeBandeau", "texteBandeau",
// "boutonReessayer".
class BandeauErreur : public QWidget
{
    Q_OBJECT
public:
    BandeauErreur(std::optional<QString> erreur, std::optional<QString> message,
                  std::function<void()> reessayer = {}, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *evenement) override;
};
