/*
 * Turns amounts and quantities into text and defines the constructors of the figure pieces, which
 * hand their parent to QWidget.
 */
#include "interface/montants.h"

QString montant(const QString &devise, double valeur)
{
    // The currency follows the number with no space, and trailing zeros are not written: 12.50
    // with "€" gives "12.5€". A loss keeps its minus in front.
    return QString::number(valeur) + devise;
}

QString quantite(double valeur)
{
    return QString::number(valeur);
}

TitreSection::TitreSection(const QString &, QWidget *parent) : QWidget(parent) {}

GrandChiffre::GrandChiffre(const QString &, double, const QString &, QWidget *parent)
    : QWidget(parent)
{
}

Chiffre::Chiffre(const QString &, double, const QString &, std::optional<double>, QWidget *parent)
    : QWidget(parent)
{
}

BarreDuMillion::BarreDuMillion(double, double, const QString &, QWidget *parent) : QWidget(parent) {}

LigneSimple::LigneSimple(const QString &, const QString &, QWidget *parent) : QWidget(parent) {}

LigneDroit::LigneDroit(const QString &, bool, std::optional<QString>, QWidget *parent)
    : QWidget(parent)
{
}

Vide::Vide(const QString &, std::function<void()>, QWidget *parent) : QWidget(parent) {}
