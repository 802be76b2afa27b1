#pragma once
// The goods picker "<<商品资料>>选择": goods of a category, filtered and paged, chosen one or
// many at a time; goods can be added and edited in place.
#include "core/Pickers.h"
#include "masterdata/forms/PagedPicker.h"

#include <QVariantList>

class QMenu;

class TFormChoiceSP : public PagedPicker {
    Q_OBJECT
public:
    TFormChoiceSP(QWidget *parent, const ProductQuery &query);

    const QStringList &chosenCodes() const { return m_chosen; }
    bool singleChoice() const { return m_singleChoice; }
    QMenu *gridMenu() const { return m_menu; }
    void toggleCurrentRow();
    void chooseAllLoaded(bool chosen); // 全选 / 全撤
    void copyRow();
    void pasteRow();

protected:
    bool loadPage() override;
    void chooseCurrent() override;
    bool save(bool silent) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool expandCategory(QTreeWidgetItem *node) override;
    void afterLayout() override;

private:
    void markLoadedRows();
    void chooseCodeFor(const QString &field, const QString &table, const QString &title);
    void openGoodsWindow(const PickerKey<Confirmed, GoodsWindowQuery> &window, bool costRight);

    QStringList m_chosen;
    QString m_supplierFilter;
    bool m_singleChoice = false;
    bool m_addNewMode = false;
    QString m_lastUnit;
    QVariantList m_copiedRow;
    QMenu *m_menu;
};
