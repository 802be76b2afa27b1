/*
 * Builds the period and filter row of the depreciation windows. A finished change of year or month
 * is announced through periodChanged(), while the filter acts on the window's rows directly,
 * without a new query. The window reads period() and title() from the boxes' current contents and
 * can call given() first to make sure a year is typed.
 */
#include "assets_hr/forms/DepreciationPeriodRow.h"

#include "assets_hr/AssetLists.h"
#include "assets_hr/Depreciation.h"
#include "core/DataModule.h"
#include "platform/ui/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSpinBox>

DepreciationPeriodRow::DepreciationPeriodRow(QWidget *window, db::Dataset &rows) : QWidget(window)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_year = new QLineEdit(QString::number(ServerToday.year()), this);
    m_year->setObjectName(QStringLiteral("Edit_Year"));
    m_year->setMaxLength(4);
    m_month = new QSpinBox(this);
    m_month->setObjectName(QStringLiteral("Edit_Month"));
    m_month->setRange(1, 12);
    m_month->setValue(ServerToday.month());
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Edit_Filter"));
    layout->addWidget(new QLabel(QStringLiteral("年度："), this));
    layout->addWidget(m_year);
    layout->addWidget(new QLabel(QStringLiteral("月份："), this));
    layout->addWidget(m_month);
    layout->addWidget(new QLabel(QStringLiteral("过滤(F1)："), this));
    layout->addWidget(m_filter, 1);
    // editingFinished also comes when the focus merely passes through, so the modified flag
    // decides. It is cleared before the signal, so that a handler that moves the focus does not
    // announce the same change twice.
    connect(m_year, &QLineEdit::editingFinished, this, [this] {
        if (m_year->isModified()) {
            m_year->setModified(false);
            Q_EMIT periodChanged();
        }
    });
    connect(m_month, &QSpinBox::valueChanged, this, &DepreciationPeriodRow::periodChanged);
    // Holds a reference to the dataset, which must outlive this row.
    connect(m_filter, &QLineEdit::textChanged, this, [&rows](const QString &text) {
        FilterRows(rows, {QStringLiteral("FaCode"), QStringLiteral("FaName")}, text);
    });
    // Belongs to the window, not to this row, so F1 works wherever the focus is in that window.
    auto *focusFilter = new QShortcut(QKeySequence(Qt::Key_F1), window);
    connect(focusFilter, &QShortcut::activated, m_filter, [this] { m_filter->setFocus(); });
}

QString DepreciationPeriodRow::period() const
{
    return DepreciationPeriod(m_year->text(), QString::number(m_month->value()));
}

QString DepreciationPeriodRow::title(const QString &what) const
{
    return m_year->text().trimmed() + u'年' + QString::number(m_month->value()) + u'月' + what;
}

bool DepreciationPeriodRow::given()
{
    if (!m_year->text().trimmed().isEmpty())
        return true;
    ui::ShowMsg(this, QStringLiteral("请输入年度！"), ui::DefaultCaption, ui::IconWarning);
    m_year->setFocus();
    return false;
}
