/*
 * Declares the two text formatters and the widgets that tabs assemble into columns. The widgets
 * receive their content at construction and declare no setters, so a changed figure means a new
 * widget. Most amounts travel as raw doubles with the currency beside them, whereas LigneSimple
 * takes text that is already formatted, for instance by montant.
 */
#pragma once

// The amount format and the small figure pieces every tab shares.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

QString montant(const QString &devise, double valeur);
QString quantite(double valeur);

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
    // taux is optional so that a figure without a rate differs from one whose rate is 0.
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
    // reessayer is empty by default, and calling an empty std::function throws, so it has to be
    // tested before use.
    explicit Vide(const QString &explication, std::function<void()> reessayer = {},
                  QWidget *parent = nullptr);
};
