#pragma once
// The code boxes of the document queries: a partner (Edit_WLDW, btWLDW, stWLDW) and a goods item
// (Edit_SPBM, btCode, stSPMC), each with its picker button and the name beside it. Leaving a box
// with a typed text looks it up (a code exactly, a typed text also by its initials and the like);
// no match says so and leaves the box empty (partner) or as it was (goods); several go through the
// match list. Typing empties the name.
#include "masterdata/PartnerRules.h"
#include "queries/DocumentFinder.h"

#include <QObject>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

class CodeNameBox : public QObject {
public:
    enum class Kind { Partner, Goods };
    // The box's caption, code box, button and name in the grid's row from the column on.
    CodeNameBox(QWidget *window, Kind kind, PartnerTextMatch match, const QString &preselection);
    void place(QGridLayout *grid, const QString &caption, int row, int column);

    QString code() const;
    void clear();
    void setEnabled(bool enabled);

    QLineEdit *edit = nullptr;
    QToolButton *button = nullptr;
    QLabel *name = nullptr;

private:
    void leave();
    void choose();
    void take(const QString &code, const QString &name);
    bool lookUp(const QString &text, bool typed);

    QWidget *m_window;
    Kind m_kind;
    PartnerTextMatch m_match;
    QString m_preselection;
    bool m_typed = false;
    db::Dataset m_rows;
};
