#pragma once

// The amount format and the small figure pieces the tabs of the connected space are built
// from. The pieces hold no state: each is drawn from the values it was built with.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// Gain or granted: the one colour of the tabs that the theme's palette does not hold.
inline constexpr QRgb vertGain = 0xFF10B981;

// Money: "1 234,50 €" or "1 235 FCFA" (devise "XAF", blanks and case ignored; every other code
// is written as euros), groups joined by U+202F, a U+2212 minus decided before rounding.
// An amount that is not finite or whose whole part does not fit 64 bits is written "—".
QString montant(const QString &devise, double valeur);
// "3" for a whole quantity, else two decimals with a point ("2.50"); "—" when not finite.
QString quantite(double valeur);
// The plain fixed-point writing used for rates, prices and variations ("-1.50"); negative zero
// is written as zero and a value that is not finite as "—".
QString fixe(double valeur, int decimales);

// Digits keep one width in these fonts, so figures that change do not shift sideways. Qt 6.4
// cannot switch the OpenType feature "tnum" on (QFont::setFeature came with 6.7); the families
// used here (Segoe UI, and DejaVu Sans where it is missing) already draw equal-width digits,
// and from Qt 6.7 on the feature is asked for as well.
QFont policeChiffres(qreal taillePixels, int poids);

class Libelle;
struct StyleTexte;

// A Libelle with an object name and one or two pixels above its first line: some fonts draw
// the accent of a capital (É, Ô) above their ascent, where the label's own edge would cut it.
Libelle *libelleNomme(const QString &nom, const QString &texte, const StyleTexte &style);
// The same in the figures' font.
Libelle *libelleChiffre(const QString &nom, const QString &texte, const StyleTexte &style);

// A surface card of the theme (navy, faint gold border, radius 16); its layout is the caller's.
QFrame *nouvelleCarte(QWidget *parent = nullptr);

// Children, by object name, for the screens' tests and assistive technology:
//   TitreSection "texteTitreSection"; GrandChiffre "intituleGrandChiffre", "montantGrandChiffre";
//   Chiffre "intituleChiffre", "montantChiffre", "tauxChiffre" (only with a rate);
//   BarreDuMillion "pourcentageMillion", "jaugeMillion", "legendeMillion";
//   LigneSimple "intituleLigne", "contenuLigne"; LigneDroit "iconeDroit", "intituleDroit",
//   "remarqueDroit" (only with a note); Vide "iconeVide", "explicationVide",
//   "boutonReessayerVide" (only with reessayer).

class TitreSection : public QWidget
{
    Q_OBJECT
public:
    explicit TitreSection(const QString &titre, QWidget *parent = nullptr);
};

class GrandChiffre : public QWidget
{
    Q_OBJECT
public:
    GrandChiffre(const QString &intitule, double montant, const QString &devise,
                 QWidget *parent = nullptr);
};

class Chiffre : public QWidget
{
    Q_OBJECT
public:
    Chiffre(const QString &intitule, double montant, const QString &devise,
            std::optional<double> taux, QWidget *parent = nullptr);
};

class BarreDuMillion : public QWidget
{
    Q_OBJECT
public:
    BarreDuMillion(double capitaux, double capitalMax, const QString &devise,
                   QWidget *parent = nullptr);
};

class LigneSimple : public QWidget
{
    Q_OBJECT
public:
    LigneSimple(const QString &intitule, const QString &contenu, QWidget *parent = nullptr);
};

class LigneDroit : public QWidget
{
    Q_OBJECT
public:
    LigneDroit(const QString &intitule, bool accorde, std::optional<QString> remarque,
               QWidget *parent = nullptr);
};

class Vide : public QWidget
{
    Q_OBJECT
public:
    explicit Vide(const QString &explication, std::function<void()> reessayer = {},
                  QWidget *parent = nullptr);
};
