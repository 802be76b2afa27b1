#pragma once
// The five switches of the counter sale screen in "Default.ini", section [POS]: DH, QX, DY, LJ, BX.
// The till's setup window and the option window edit them; the counter sale screen reads them once.

struct CounterSwitches {
    bool newNumber = true;     // DH 自动新增单号
    bool openDrawer = false;   // QX 自动弹出钱箱
    bool printReceipt = false; // DY 自动打印小票
    bool addUpSame = false;    // LJ 相同商品自动累加
    bool needSalesman = false; // BX 营业员必选
};
CounterSwitches ReadCounterSwitches();
bool WriteCounterSwitches(const CounterSwitches &switches);
