#pragma once
// The member notices sent after a recharge was approved or a member sale was posted: a WeChat
// template message when the account set asks for one (WxNotifyOnRecharge, WxNotifyOnSale),
// otherwise the SMS of the workstation's template and send way. Call them after the commit: they
// read the member's row as it stands, never change data, and only show their own problems.
#include "platform/db/Connection.h"

#include <QString>

class QWidget;

struct RechargeNotice {
    QString memberCode;     // BM of the member
    double amount = 0;      // HJ of the recharge
    QString departmentName; // BMMC of the recharge header
};

struct SaleNotice {
    QString memberCode;
    QString cardNumber;     // the card the sale was made with; empty: the member code stands for it
    QString saleId;         // ID
    QString departmentName; // BMMC
    double amount = 0;      // ZJE, the SMS's sale amount
    double totalWithTax = 0; // ZHJ
    double discount = 0;    // YHE
    double points = 0;      // BCJF
};

void NotifyRecharge(db::Connection &connection, const RechargeNotice &notice, QWidget *parent);
void NotifySale(db::Connection &connection, const SaleNotice &notice, QWidget *parent);

// The two routes on their own.
void SendRechargeSms(db::Connection &connection, const RechargeNotice &notice, QWidget *parent);
void SendConsumeSms(db::Connection &connection, const SaleNotice &notice, QWidget *parent);
void SendRechargeWxNotice(db::Connection &connection, const RechargeNotice &notice, QWidget *parent);
void SendConsumeWxNotice(db::Connection &connection, const SaleNotice &notice, QWidget *parent);
