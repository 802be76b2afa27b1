/*
 * Declares a paged picker for partners that plugs into PagedPicker by overriding its loading,
 * saving, deleting and category hooks, and keeps the current partner type and the resulting choice
 * as its own state.
 */
#pragma once
// The partner picker "<<往来单位>>选择": partners of one type by category, filtered and paged;
// partners can be added and edited in place.
#include "core/Pickers.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/forms/PagedPicker.h"

#include <array>

class QRadioButton;

class TFormChoiceWldw : public PagedPicker {
    Q_OBJECT
public:
    TFormChoiceWldw(QWidget *parent, const QString &preselection);

    int partnerType() const { return m_type; }
    // Types count from 1 while the array counts from 0, so type 1 reads slot 0 and type 4 reads
    // slot 3. The index is not checked, so callers must pass 1 to 4.
    QRadioButton *typeButton(int type) const { return m_typeButtons[size_t(type - 1)]; }
    CodeChoice choice() const { return m_choice; }

protected:
    bool loadPage() override;
    void chooseCurrent() override;
    bool save(bool silent) override;
    bool rowsEditable() const override;
    bool offerSaveBeforeReload() const override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool expandCategory(QTreeWidgetItem *node) override;
    void afterLayout() override;

private:
    void setPartnerType(int type);

    int m_type = CustomerType;
    std::array<QRadioButton *, 4> m_typeButtons{};
    MemberLevelDefaults m_memberLevel;
    CodeChoice m_choice;
};
