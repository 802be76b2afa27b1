/*
 * Sets up a store's own PostgreSQL login at the head office so that it can copy its documents in,
 * and withdraws that permission again. Granting gathers table rights, row policies and two server
 * functions for one group role, runs them in a single transaction and makes the login a member. A
 * single list of document tables drives the rights, the policies and the checks inside both
 * functions. The policies fix the order of an upload: the login is bound to its store, then its
 * ledger row goes in, then the document's rows, and then the apply function stamps that ledger row
 * and moves balances and stock.
 */
#include "core/StoreUploadLogins.h"
#include "core/ServerLogins.h"

#include <QSqlQuery>

namespace {

// Privileges by table: what is read and what is copied in.
struct TableRights {
    // Goes into the statements unquoted, so the server folds it to lower case: XSD_ZB reaches the
    // table xsd_zb.
    QString table;
    // False grants select alone, as for BM_HYJB; true grants select and insert.
    bool insert = false;
};

// Tables an earlier version granted updates on, for effects the head office's function now applies.
const QStringList NoLongerGranted{QStringLiteral("QCWLD_MX"), QStringLiteral("FSD_MX")};

// Builds six fixed entries plus three for each of the 23 document tables, 75 in all. An entry only
// names a table that may be present; GrantStoreUpload skips those the account set does not have.
QList<TableRights> uploadRights()
{
    // Nothing is updated: balances, counters, stock rows and settled amounts move by the head
    // office's own function.
    QList<TableRights> rights{{QStringLiteral("GG_SCJL"), true}, {QStringLiteral("GG_SCMD"), true}, {QStringLiteral("BM_WLDW"), true},
                              {QStringLiteral("HY_CARD"), true}, {QStringLiteral("BM_HYJB"), false}, {QStringLiteral("KC_KCDTB"), false}};
    for (const QString &table : UploadedDocumentTables()) {
        // Keeps the text up to and including the underscore, so XSD_ZB gives XSD_ and from it
        // XSD_MX and XSD_JS. A header name without an underscore would give an empty prefix and
        // the bare names MX and JS, so each name in the list needs one.
        const QString prefix = table.left(table.indexOf(QLatin1Char('_')) + 1);
        rights.append({table, true});
        rights.append({prefix + QStringLiteral("MX"), true});
        rights.append({prefix + QStringLiteral("JS"), true});
    }
    return rights;
}

// The rows a store login reaches, by table: its own binding, its own ledger rows (named by it and
// bound to its store) and the documents those rows list. Every other login keeps every row.
QList<QPair<QString, QString>> storeRowRules(db::Connection &head)
{
    // Looks up the store of the login running the statement. For a login not yet bound it yields
    // null, the comparison with StoreID is then not true, and the ledger insert is refused; the
    // binding therefore has to exist before the first ledger row.
    const QString bound = QStringLiteral("(select m.StoreID from GG_SCMD m where m.DLM = current_user)");
    // The ledger check also demands an empty SXSJ, because the apply function takes only unstamped
    // rows and sets the stamp itself. A store login can therefore not insert a ledger row that
    // already counts as applied.
    QList<QPair<QString, QString>> rules{
        {QStringLiteral("GG_SCMD"), QStringLiteral("using (DLM = current_user) with check (DLM = current_user)")},
        {QStringLiteral("GG_SCJL"), QStringLiteral("using (SCYH = current_user) with check (SCYH = current_user and SXSJ is null and StoreID = ")
                                        + bound + QLatin1Char(')')}};
    for (const QString &table : UploadedDocumentTables()) {
        // Must split the name the same way as uploadRights, so that each line and settlement table
        // granted there also gets its row rule here.
        const QString prefix = table.left(table.indexOf(QLatin1Char('_')) + 1);
        // All three tables of a document are tied to the ledger by the header's name: a row of
        // XSD_MX is reached through a ledger row with TableName 'XSD_ZB' and the same ID, not
        // through one naming XSD_MX.
        for (const QString &rows : QStringList{table, prefix + QStringLiteral("MX"), prefix + QStringLiteral("JS")}) {
            // A policy on a missing table would be an error and undo the whole grant, so absent
            // line or settlement tables are passed over.
            if (!head.tableExists(rows))
                continue;
            // The ledger's own policy leaves a store login its own rows only.
            const QString listed = QStringLiteral("(exists (select 1 from GG_SCJL j where j.TableName = '") + table
                                   + QStringLiteral("' and j.ID = ") + rows + QStringLiteral(".ID))");
            // The same condition governs reading and inserting, so the ledger row has to be
            // written before the header, lines and settlement rows it lists. The column is written
            // with its table, as in XSD_MX.ID, because a bare ID inside the subquery would mean
            // the ledger's own ID and match every ledger row of that document table.
            rules.append({rows, QStringLiteral("using ") + listed + QStringLiteral(" with check ") + listed});
        }
    }
    return rules;
}

// The uploaded tables as an SQL list of texts.
QString uploadedTableList()
{
    // Gives 'XSD_ZB','XTD_ZB' and so on, ready to stand inside "in (...)". The names are not
    // escaped, so an entry of the document list must not contain an apostrophe.
    QStringList tables;
    for (const QString &table : UploadedDocumentTables())
        tables << QLatin1Char('\'') + table + QLatin1Char('\'');
    return tables.join(QLatin1Char(','));
}

// Whether a number is taken at the head office, by any store's ledger row or a header: all a
// store login learns of other stores' documents.
QString numberTakenFunction(const QString &schema)
{
    return QStringLiteral("create or replace function ") + StoreUploadNumberTaken
           + QStringLiteral("(t text, i text) returns boolean language plpgsql security definer set search_path = ")
           + QuotedIdentifier(schema)
           + QStringLiteral(", pg_temp as $kv$ declare found boolean; begin "
                            "if upper(t) not in (") + uploadedTableList()
           + QStringLiteral(") then raise exception 'not an uploaded table'; end if; "
                            "if exists (select 1 from GG_SCJL where TableName = upper(t) and ID = i) then return true; end if; "
                            "execute format('select exists (select 1 from %I where ID = $1)', lower(t)) into found using i; "
                            "return found; end $kv$");
}

// A balance or counter moved by an amount at the stored four decimals; no amount leaves it as it is
// (an empty one stays empty).
const QString MovedFunction = QStringLiteral(R"(create or replace function kv_upload_moved(a numeric, x numeric) returns numeric
language sql immutable as $kv$ select case when coalesce(x, 0) = 0 then a else round(coalesce(a, 0) + x, 4) end $kv$)");

// What an uploaded document does at the head office, from the rows the head office holds: the
// partner's balances and a member's counters, level and card, and the stock rows (created when
// missing, locked in key order, moved in the document's order, the average cost truncated half up
// at the head office's price decimals, no negative check), the settled amounts of the documents
// and opening lines its lines settle, and the deferred expenses they amortise. It runs in the
// caller's transaction, once per document, and only for a document the calling login's own ledger
// row lists for its store.
const QString ApplyFunctionBody = QStringLiteral(R"($kv$
declare
  tb text := upper(t);
  h jsonb;
  ln jsonb;
  mv jsonb;
  moves jsonb[] := '{}';
  p record;
  lvl record;
  pd int;
  ptd int;
  yjs numeric; xjs numeric; zje numeric; yse numeric; yfe numeric; hj numeric; cashed numeric; card numeric;
  bj boolean;
  lx int;
  pos int;
  amount numeric;
  source text;
  source_kind text;
  balance_kind text;
  settled jsonb;
  opening record;
  fsd record;
  n_done numeric;
  n_open numeric;
  member int := 0;
  n_yinsye numeric; n_yusye numeric; n_yinfye numeric; n_yufye numeric; n_wlye numeric;
  n_ljxf numeric; n_ljjf numeric; n_dxjf numeric; n_syjf numeric; n_card_cz numeric; n_card_xf numeric; n_card_ye numeric;
  n_zjxfrq timestamp; n_hyjb text; n_syjg text; n_syzk numeric;
  head_mode text := case tb when 'CLD_ZB' then 'JS' when 'ASS_ZB' then 'ZJ' end;
  line_mode text := case tb when 'XSD_ZB' then 'JS' when 'XTD_ZB' then 'ZJ' when 'CLD_ZB' then 'ZJ' when 'PDD_ZB' then 'ZJ'
                    when 'RKD_ZB' then 'ZJ' when 'THD_ZB' then 'JS' when 'BSD_ZB' then 'JS' when 'BYD_ZB' then 'ZJ'
                    when 'ASS_ZB' then 'JS' when 'TZD_ZB' then 'TZD' when 'DBD_ZB' then 'DB' end;
  line_cost text := case when tb in ('XSD_ZB', 'XTD_ZB') then 'xscb' else 'je' end;
  line_warehouse boolean := tb in ('XSD_ZB', 'XTD_ZB', 'RKD_ZB', 'THD_ZB');
begin
  if tb not in ({tables}) then raise exception 'not an uploaded table'; end if;
  update GG_SCJL set SXSJ = now() where TableName = tb and ID = i and SXSJ is null and SCYH = session_user
    and StoreID = (select m.StoreID from GG_SCMD m where m.DLM = session_user);
  if not found then raise exception '单据[%]不是本店待记入总店的单据！', i; end if;
  execute format('select to_jsonb(h) from %I h where ID = $1', lower(tb)) into h using i;
  if h is null then raise exception '单据[%]不在总店！', i; end if;
  -- the decimals as the programs read them: the first row by XH whose field list names the field
  select XSW into pd from GG_TB_XS where FW like '%,DJ,%' order by XH limit 1;
  select XSW into ptd from GG_TB_XS where FW like '%,BCJF,%' order by XH limit 1;
  pd := coalesce(pd, 0);
  ptd := coalesce(ptd, 0);
  yjs := coalesce((h->>'yjs')::numeric, 0); xjs := coalesce((h->>'xjs')::numeric, 0); zje := coalesce((h->>'zje')::numeric, 0);
  yse := coalesce((h->>'yse')::numeric, 0); yfe := coalesce((h->>'yfe')::numeric, 0); hj := coalesce((h->>'hj')::numeric, 0);
  cashed := coalesce((h->>'dxjf')::numeric, 0); card := coalesce((h->>'czje')::numeric, 0);
  bj := upper(trim(coalesce(h->>'bj', ''))) in ('T', 'TRUE');
  lx := case when trim(coalesce(h->>'lx', '')) ~ '^-?[0-9]+$' then trim(h->>'lx')::int else 0 end;

  if h->'dwbm' is not null then
    select * into p from BM_WLDW where BM = h->>'dwbm' for update;
    if found then
      n_yinsye := p.yinsye; n_yusye := p.yusye; n_yinfye := p.yinfye; n_yufye := p.yufye; n_wlye := p.wlye;
      n_ljxf := p.ljxf; n_ljjf := p.ljjf; n_dxjf := p.dxjf; n_syjf := p.syjf;
      n_card_cz := p.card_cz; n_card_xf := p.card_xf; n_card_ye := p.card_ye;
      n_zjxfrq := p.zjxfrq; n_hyjb := p.hyjb; n_syjg := p.syjg; n_syzk := p.syzk;
      case tb
        when 'XSD_ZB' then n_yinsye := kv_upload_moved(n_yinsye, yjs - xjs); member := 1;
        when 'XTD_ZB' then n_yinfye := kv_upload_moved(n_yinfye, yjs - xjs); member := -1;
        when 'RKD_ZB' then n_yinfye := kv_upload_moved(n_yinfye, yjs - xjs);
        when 'THD_ZB' then n_yinsye := kv_upload_moved(n_yinsye, yjs - xjs);
        when 'CZD_ZB' then
          n_card_cz := kv_upload_moved(n_card_cz, hj); n_card_ye := kv_upload_moved(n_card_ye, hj);
          n_yusye := kv_upload_moved(n_yusye, hj);
        when 'DFD_ZB' then n_dxjf := kv_upload_moved(n_dxjf, cashed); n_syjf := kv_upload_moved(n_syjf, -cashed);
        when 'DHD_ZB' then if yjs > 0 then n_yufye := kv_upload_moved(n_yufye, yjs); end if;
        when 'XDD_ZB' then if yjs > 0 then n_yusye := kv_upload_moved(n_yusye, yjs); end if;
        when 'SKD_ZB' then
          if bj then n_yusye := kv_upload_moved(n_yusye, zje);
          else
            n_yinsye := kv_upload_moved(n_yinsye, -yse);
            if yfe > 0 then n_yufye := kv_upload_moved(n_yufye, -yfe); end if;
          end if;
        when 'FKD_ZB' then
          if bj then n_yufye := kv_upload_moved(n_yufye, zje);
          else
            n_yinfye := kv_upload_moved(n_yinfye, -yfe);
            if yse > 0 then n_yusye := kv_upload_moved(n_yusye, -yse); end if;
          end if;
        when 'HXD_ZB' then
          if lx = 0 then n_yusye := kv_upload_moved(n_yusye, -zje); n_yinsye := kv_upload_moved(n_yinsye, -zje);
          elsif lx = 1 then n_yufye := kv_upload_moved(n_yufye, -zje); n_yinfye := kv_upload_moved(n_yinfye, -zje);
          elsif lx = 2 then n_yinsye := kv_upload_moved(n_yinsye, -zje); n_yinfye := kv_upload_moved(n_yinfye, -zje);
          end if;
        -- the open amount of the copy: its total less what was settled at once
        when 'SRD_ZB' then
          if coalesce(h->>'dwbm', '') <> '' then n_yinsye := kv_upload_moved(n_yinsye, (h->>'wjs')::numeric); end if;
        when 'ZCD_ZB' then
          if coalesce(h->>'dwbm', '') <> '' then n_yinfye := kv_upload_moved(n_yinfye, (h->>'wjs')::numeric); end if;
        else null;
      end case;
      if member <> 0 and p.dwlx = 3 then
        n_ljxf := round(coalesce(n_ljxf, 0) + member * yjs, 4);
        n_ljjf := round(coalesce(n_ljjf, 0) + member * coalesce((h->>'bcjf')::numeric, 0), 4);
        n_dxjf := round(coalesce(n_dxjf, 0) + member * cashed, 4);
        if member > 0 then n_zjxfrq := current_date; end if;
        n_syjf := round(n_ljjf - n_dxjf, ptd);
        if cashed > 0 and n_syjf < 0 then raise exception '%(%)没有足够的[剩余积分]兑现！', p.mc, p.bm; end if;
        if upper(trim(coalesce(p.sj_flag, ''))) = 'T' then
          select BM, JG, ZK into lvl from BM_HYJB where abs(SX + XX) > 0.000001 and SX <= n_ljjf and (XX > n_ljjf or abs(XX) <= 0.000001)
            order by SX desc, BM limit 1;
          if found then n_hyjb := lvl.bm; n_syjg := lvl.jg; n_syzk := lvl.zk; end if;
        end if;
        if card > 0 then
          n_card_xf := round(coalesce(n_card_xf, 0) + member * card, 4);
          n_card_ye := round(coalesce(n_card_ye, 0) - member * card, 4);
          n_yusye := round(coalesce(n_yusye, 0) - member * card, 4);
        end if;
      end if;
      if n_yinsye is distinct from p.yinsye or n_yusye is distinct from p.yusye or n_yinfye is distinct from p.yinfye
         or n_yufye is distinct from p.yufye then
        n_wlye := round(coalesce(n_yinsye, 0) - coalesce(n_yusye, 0) - coalesce(n_yinfye, 0) + coalesce(n_yufye, 0), 4);
      end if;
      update BM_WLDW set YINSYE = n_yinsye, YUSYE = n_yusye, YINFYE = n_yinfye, YUFYE = n_yufye, WLYE = n_wlye, LJXF = n_ljxf,
        LJJF = n_ljjf, DXJF = n_dxjf, SYJF = n_syjf, CARD_CZ = n_card_cz, CARD_XF = n_card_xf, CARD_YE = n_card_ye,
        ZJXFRQ = n_zjxfrq, HYJB = n_hyjb, SYJG = n_syjg, SYZK = n_syzk
        where BM = p.bm;
    end if;
  end if;

  -- the stock moves in document order: the goods of the header first, then the lines by XH
  if head_mode is not null and coalesce(h->>'spbm', '') <> '' then
    moves := moves || jsonb_build_object('d', h->>'bmbm', 'w', h->>'ckbm', 'n', h->>'ckmc', 'g', h->>'spbm', 'm', head_mode,
                                         'q', h->'sl', 'v', h->'je');
  end if;
  if line_mode is not null or tb in ('SKD_ZB', 'FKD_ZB', 'HXD_ZB', 'TXD_ZB') then
    for ln in execute format('select to_jsonb(m) from %I m where ID = $1 order by (to_jsonb(m)->>''xh'')::numeric',
                             lower(left(tb, position('_' in tb)) || 'MX')) using i loop
      if tb = 'TXD_ZB' then
        -- the amortised part: ETX up, WTX down on the open row of the deferred expense; at 0 open ETX is the total
        amount := coalesce((ln->>'xtx')::numeric, 0);
        select ID, XH, DTX, ETX, WTX into fsd from FSD_MX where ID = ln->>'djid' and KM1BM = ln->>'km1bm'
          and (coalesce(ln->>'km2bm', '') = '' or KM2BM = ln->>'km2bm') and (coalesce(ln->>'km3bm', '') = '' or KM3BM = ln->>'km3bm')
          and WTX > 0 order by XH limit 1 for update;
        continue when not found;
        n_done := round(coalesce(fsd.etx, 0) + amount, 4);
        n_open := round(coalesce(fsd.wtx, 0) - amount, 4);
        if n_open <= 0 then n_open := 0; n_done := coalesce(fsd.dtx, 0); end if;
        update FSD_MX set ETX = n_done, WTX = n_open where ID = fsd.id and XH = fsd.xh;
        continue;
      end if;
      if line_mode is null then
        -- the settled amount XJS: EJS up, WJS down on the settled document or the newest opening line of its kind
        amount := coalesce((ln->>'xjs')::numeric, 0);
        source := coalesce(ln->>'djid', '');
        continue when amount = 0 or source = '';
        source_kind := upper(trim(coalesce(ln->>'djlx', '')));
        pos := case when trim(coalesce(ln->>'pos', '')) ~ '^-?[0-9]+$' then trim(ln->>'pos')::int else 0 end;
        balance_kind := case when tb = 'SKD_ZB' then '应收账款' when tb = 'FKD_ZB' then '应付账款'
                             when pos = 1 then case lx when 0 then '预收账款' when 1 then '预付账款' when 4 then '应付账款' else '应收账款' end
                             when lx in (0, 3) then '应收账款' else '应付账款' end;
        if position('QCWLD' in source_kind) > 0 then
          select ID, XH into opening from QCWLD_MX where DJID = source and DWBM = h->>'dwbm' and KXLX = balance_kind
            order by ID desc limit 1 for update;
          continue when not found;
          update QCWLD_MX set EJS = round(coalesce(EJS, 0) + amount, 4), WJS = round(coalesce(WJS, 0) - amount, 4)
            where ID = opening.id and XH = opening.xh;
        elsif source_kind || '_ZB' in ({tables}) and to_regclass(lower(source_kind || '_zb')) is not null then
          execute format('select to_jsonb(x) from %I x where ID = $1 for update', lower(source_kind || '_zb')) into settled using source;
          continue when settled is null or settled->'wjs' is null;
          execute format('update %I set EJS = round(coalesce(EJS, 0) + $2, 4), WJS = round(coalesce(WJS, 0) - $2, 4) where ID = $1',
                         lower(source_kind || '_zb')) using source, amount;
        end if;
        continue;
      end if;
      continue when coalesce(ln->>'spbm', '') = '';
      if line_mode = 'DB' then
        moves := moves || jsonb_build_object('d', h->>'dcbmbm', 'w', h->>'dcckbm', 'n', h->>'dcckmc', 'g', ln->>'spbm', 'm', 'JS',
                                             'q', ln->'sl', 'v', ln->'dbcb')
                       || jsonb_build_object('d', h->>'drbmbm', 'w', h->>'drckbm', 'n', h->>'drckmc', 'g', ln->>'spbm', 'm', 'ZJ',
                                             'q', ln->'sl', 'v', ln->'je');
      else
        moves := moves || jsonb_build_object('d', h->>'bmbm', 'w', case when line_warehouse then ln->>'ckbm' else h->>'ckbm' end,
                                             'n', case when line_warehouse then ln->>'ckmc' else h->>'ckmc' end, 'g', ln->>'spbm',
                                             'm', line_mode, 'q', ln->'sl', 'v', ln->line_cost);
      end if;
    end loop;
  end if;
  if cardinality(moves) = 0 then return; end if;
  -- missing rows made, then all locked, in key order: two uploads never wait for each other crosswise
  insert into KC_KCDTB (BMBM, CKBM, CKMC, SPBM, KCSL, JCSL, JRSL, YDSL, KYSL, KCJE, CBJJ)
    select d, w, n, g, 0, 0, 0, 0, 0, 0, 0 from (
      select distinct on (d, w, g) d, w, n, g from (
        select coalesce(m->>'d', '') d, coalesce(m->>'w', '') w, m->>'n' n, m->>'g' g, o from unnest(moves) with ordinality u(m, o)) x
      order by d, w, g, o) y
    order by d collate "C", w collate "C", g collate "C"
    on conflict do nothing;
  perform 1 from KC_KCDTB k
    join (select distinct coalesce(m->>'d', '') d, coalesce(m->>'w', '') w, m->>'g' g from unnest(moves) u(m)) v
      on k.BMBM = v.d and k.CKBM = v.w and k.SPBM = v.g
    order by k.BMBM collate "C", k.CKBM collate "C", k.SPBM collate "C" for update of k;
  foreach mv in array moves loop
    update KC_KCDTB k set KCSL = s.kcsl, KYSL = round(coalesce(k.KYSL, 0) + s.q, 4), KCJE = s.kcje,
      CBJJ = case when s.kcsl > 0 then trunc(s.kcje / s.kcsl * power(10::numeric, pd) + 0.5) / power(10::numeric, pd) else k.CBJJ end
      from (select r.BMBM, r.CKBM, r.SPBM, q.q, round(coalesce(r.KCSL, 0) + q.q, 4) kcsl, round(coalesce(r.KCJE, 0) + q.v, 4) kcje
              from KC_KCDTB r,
                   (select case when mv->>'m' = 'TZD' then 0
                                else (case when mv->>'m' = 'JS' then -1 else 1 end) * coalesce((mv->>'q')::numeric, 0) end q,
                           (case when mv->>'m' in ('JS', 'TZD') then -1 else 1 end) * coalesce((mv->>'v')::numeric, 0) v) q
             where r.BMBM = coalesce(mv->>'d', '') and r.CKBM = coalesce(mv->>'w', '') and r.SPBM = mv->>'g') s
      where k.BMBM = s.BMBM and k.CKBM = s.CKBM and k.SPBM = s.SPBM;
  end loop;
end $kv$)");

// The function first stamps SXSJ on the caller's unstamped ledger row; a second call finds none
// and raises an error, which is what limits a document to one application. It compares with
// session_user, because inside a security definer function current_user is the owner. The partner
// row is then locked and changed once: a sale (XSD_ZB) with yjs 100 and xjs 30 raises YINSYE by
// 70, and WLYE is recomputed only if one of its four parts changed. Member counters move only for
// partners with DWLX 3, and go back down for XTD_ZB.
QString applyFunction(const QString &schema)
{
    // The placeholder stands twice in the body, at the entry check and where a settled document's
    // table is chosen, and both are replaced in a copy because the constant must stay intact.
    // Stock moves are signed by mode: JS takes away, ZJ adds, TZD lowers the amount without
    // touching the quantity, and a DBD_ZB line makes one JS and one ZJ move. Taking 2 pieces
    // costing 20 from 5 pieces worth 40 leaves 3 worth 20; at two decimals CBJJ becomes
    // trunc(666.67 + 0.5) / 100 = 6.67. At a quantity of zero or less, CBJJ keeps its old value.
    return QStringLiteral("create or replace function ") + StoreUploadApply
           + QStringLiteral("(t text, i text) returns void language plpgsql security definer set search_path = ") + QuotedIdentifier(schema)
           + QStringLiteral(", pg_temp as ") + QString(ApplyFunctionBody).replace(QStringLiteral("{tables}"), uploadedTableList());
}

// Whether the role exists; false on a failed query (the connection's last error tells).
bool roleExists(db::Connection &head, const QString &role, bool &exists)
{
    // The name is compared exactly, letter case included, so Shop1 and shop1 are different roles
    // here.
    QSqlQuery query;
    if (!head.run(query, QStringLiteral("select 1 from pg_roles where rolname=:r"), {{QStringLiteral("r"), role}}))
        return false;
    // Written only when the query ran. After a failure the caller's variable keeps its earlier
    // value, so the return value has to be checked before it is used.
    exists = query.next();
    return true;
}

// Shared precondition of granting and revoking: a server account set, a login name that is filled
// in, and a role of that name on the server. An empty Outcome means success, and callers pass a
// failure on unchanged.
Outcome knownServerLogin(db::Connection &head, const QString &login)
{
    // Comes first because the role lookup below reads pg_roles, which an SQLite account set does
    // not have.
    if (head.isSQLite())
        return Outcome::failure(QStringLiteral("门店登录只用于服务器类型的总店帐套！"));
    // Trimming serves only this emptiness test. The name is looked up as it was given, so " shop1"
    // with a leading space is a different login from "shop1".
    if (login.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("[用户名]还没有填写呢！"));
    bool known = false;
    // Keeps a failed query apart from a missing login: the first reports the database's error, the
    // second the message that the login does not exist.
    if (!roleExists(head, login, known))
        return Outcome::failure(head.lastError());
    if (!known)
        return Outcome::failure(QStringLiteral("登录名[") + login + QStringLiteral("]不存在！"));
    return {};
}

} // namespace

// The names must be upper case, since both server functions compare them with upper(t). The list
// is written into those functions and into the policies when a grant runs, so a changed list
// reaches a head office only with the next grant. A table without a branch of its own in the apply
// function, such as BHD_ZB, is stamped in the ledger and moves no balance or stock.
const QStringList &UploadedDocumentTables()
{
    // Built once on first use and kept until the program ends, so callers may hold the returned
    // reference.
    static const QStringList tables{
        QStringLiteral("XSD_ZB"), QStringLiteral("XTD_ZB"), QStringLiteral("BHD_ZB"), QStringLiteral("CLD_ZB"),
        QStringLiteral("PDD_ZB"), QStringLiteral("CZD_ZB"), QStringLiteral("DFD_ZB"), QStringLiteral("JBD_ZB"),
        QStringLiteral("RKD_ZB"), QStringLiteral("THD_ZB"), QStringLiteral("DHD_ZB"), QStringLiteral("XDD_ZB"),
        QStringLiteral("SKD_ZB"), QStringLiteral("FKD_ZB"), QStringLiteral("HXD_ZB"), QStringLiteral("SRD_ZB"),
        QStringLiteral("ZCD_ZB"), QStringLiteral("BSD_ZB"), QStringLiteral("BYD_ZB"), QStringLiteral("DBD_ZB"),
        QStringLiteral("ASS_ZB"), QStringLiteral("TZD_ZB"), QStringLiteral("TXD_ZB")};
    return tables;
}

QString StoreUploadRole(const QString &database)
{
    // PostgreSQL roles belong to the whole server, not to one database, so the database name keeps
    // the account sets of one server apart: database hq1 has the role kv_upload_hq1.
    return QStringLiteral("kv_upload_") + database;
}

// Can be repeated for a login or used for a further store: the role is created only once, while
// rights, policies and functions are set anew each time for the whole role. The order of the
// statements matters, since the role must exist before rights or policies name it, and the
// functions before their execute rights.
Outcome GrantStoreUpload(db::Connection &headOffice, const QString &login)
{
    if (const Outcome checked = knownServerLogin(headOffice, login); !checked)
        return checked;
    // Reads the last error when it is called, not here, so it has to be called right after the
    // step that failed, before another database call can replace the text.
    const auto failed = [&] { return Outcome::failure(QStringLiteral("授予门店上传权限失败！原因：") + headOffice.lastError()); };
    // The row policies stand on the ledger and the stores' bindings.
    if (!headOffice.tableExists(QStringLiteral("GG_SCMD"))
        || !headOffice.tableColumns(QStringLiteral("GG_SCJL")).contains(QStringLiteral("SXSJ"), Qt::CaseInsensitive))
        return Outcome::failure(QStringLiteral("总店帐套没有上传记录表(GG_SCJL、GG_SCMD)，请先升级帐套！"));
    const QString role = StoreUploadRole(headOffice.params().database);
    const QString dataGroup = DataGroupRole(headOffice.params().database);
    bool exists = false, dataGroupExists = false;
    // Both answers are needed while the statements are assembled, so they are fetched before
    // anything is changed; a failed lookup leaves the head office as it was.
    if (!roleExists(headOffice, role, exists) || !roleExists(headOffice, dataGroup, dataGroupExists))
        return failed();
    // Statements are only collected at first. The table lookups that shape them are thus finished
    // before the transaction opens, and the list then runs strictly in this order.
    QStringList statements;
    if (!exists)
        statements << QStringLiteral("create role ") + QuotedIdentifier(role) + QStringLiteral(" nologin");
    // Granted afresh, so that a head office granted by an earlier version keeps no more than this.
    const auto revoke = [&](const QString &table) {
        statements << QStringLiteral("revoke all on ") + table + QStringLiteral(" from ") + QuotedIdentifier(role);
    };
    // Each table is cleared and then granted in turn, giving "grant select, insert" for GG_SCJL
    // and "grant select" for KC_KCDTB. A right dropped from uploadRights therefore disappears from
    // the role at the next grant.
    for (const TableRights &rights : uploadRights()) {
        if (!headOffice.tableExists(rights.table))
            continue;
        revoke(rights.table);
        statements << QStringLiteral("grant select") + (rights.insert ? QStringLiteral(", insert") : QString()) + QStringLiteral(" on ")
                          + rights.table + QStringLiteral(" to ") + QuotedIdentifier(role);
    }
    // These get no new grant, because the apply function writes them with its owner's rights. The
    // loop runs after the grants, so a table named both here and in uploadRights would end up with
    // no rights for the role.
    for (const QString &table : NoLongerGranted)
        if (headOffice.tableExists(table))
            revoke(table);
    for (const auto &[table, rule] : storeRowRules(headOffice)) {
        // Shared tail of the four policy statements for this table.
        const QString on = QStringLiteral(" on ") + table;
        // Once row level security is on, a login that does not own the table sees no rows unless a
        // permissive policy lets it. kv_every_login admits everyone, so ordinary logins keep
        // working, and the restrictive kv_store_rows is combined with it by "and" for members of
        // the upload role only. Each policy is dropped before it is created because PostgreSQL has
        // no "create or replace policy", and a second grant would otherwise fail.
        statements << QStringLiteral("alter table ") + table + QStringLiteral(" enable row level security")
                   << QStringLiteral("drop policy if exists kv_every_login") + on
                   << QStringLiteral("create policy kv_every_login") + on + QStringLiteral(" using (true)")
                   << QStringLiteral("drop policy if exists kv_store_rows") + on
                   << QStringLiteral("create policy kv_store_rows") + on + QStringLiteral(" as restrictive to ") + QuotedIdentifier(role)
                          + QLatin1Char(' ') + rule;
    }
    // Unqualified "create function" statements land in this schema, and both security definer
    // functions fix their search path to it, so they resolve their tables there whatever path the
    // calling login has set.
    const QString schema = headOffice.scalar(QStringLiteral("select current_schema()")).toString();
    // Rights on a function are given by its full signature, so the argument types must match those
    // in numberTakenFunction; the same holds for the apply function and applyFunction.
    const QString taken = QStringLiteral("function ") + StoreUploadNumberTaken + QStringLiteral("(text, text)");
    const QString apply = QStringLiteral("function ") + StoreUploadApply + QStringLiteral("(text, text)");
    // "create or replace" swaps the body but keeps the rights an existing function already has,
    // which is why the rights are stated again below on each grant.
    statements << numberTakenFunction(schema) << MovedFunction << applyFunction(schema);
    // PostgreSQL lets everyone execute a new function. As these two act with their owner's rights,
    // that default is withdrawn before the upload role receives its own permission.
    for (const QString &function : {taken, apply})
        statements << QStringLiteral("revoke all on ") + function + QStringLiteral(" from public")
                   << QStringLiteral("grant execute on ") + function + QStringLiteral(" to ") + QuotedIdentifier(role);
    // The login keeps the upload's rights only, not the account set's data rights of an ordinary login.
    statements << QStringLiteral("grant ") + QuotedIdentifier(role) + QStringLiteral(" to ") + QuotedIdentifier(login);
    // Naming a role that does not exist would be an error and undo the whole grant, hence the
    // condition. A login that is not in the group causes only a warning.
    if (dataGroupExists)
        statements << QStringLiteral("revoke ") + QuotedIdentifier(dataGroup) + QStringLiteral(" from ") + QuotedIdentifier(login);
    // Roles, rights, policies and functions are all transactional in PostgreSQL, so other sessions
    // never see row security switched on without its policies, or a table between its revoke and
    // its new grant.
    db::Transaction transaction(headOffice);
    // Stops at the first failure and returns without committing. The message is built before the
    // transaction object goes out of scope, so it still describes the failed statement.
    for (const QString &statement : statements)
        if (!headOffice.exec(statement))
            return failed();
    if (!transaction.commit())
        return failed();
    return {};
}

// Withdraws only the membership. The role, its rights, the policies and the functions stay for the
// other stores, and the login's row in GG_SCMD stays too, so a login granted again is still tied
// to the same store. It is not put back into the data group.
Outcome RevokeStoreUpload(db::Connection &headOffice, const QString &login)
{
    if (const Outcome checked = knownServerLogin(headOffice, login); !checked)
        return checked;
    // Without the role nobody can be a member, so the call then succeeds without doing anything.
    // Revoking from a login that is not a member draws only a warning from PostgreSQL and also
    // succeeds.
    bool exists = false;
    const QString role = StoreUploadRole(headOffice.params().database);
    if (!roleExists(headOffice, role, exists))
        return Outcome::failure(headOffice.lastError());
    if (exists && !headOffice.exec(QStringLiteral("revoke ") + QuotedIdentifier(role) + QStringLiteral(" from ") + QuotedIdentifier(login)))
        return Outcome::failure(QStringLiteral("撤销门店上传权限失败！原因：") + headOffice.lastError());
    return {};
}

// Asks about the login of this connection, not a named one, and finds direct membership only: a
// login that belongs to the upload role through another role is reported as false.
Result<bool> IsStoreUploadLogin(db::Connection &headOffice)
{
    if (headOffice.isSQLite())
        return false;
    QSqlQuery query;
    if (!headOffice.run(query,
                        QStringLiteral("select 1 from pg_auth_members m join pg_roles g on g.oid = m.roleid join pg_roles u on u.oid = m.member "
                                       "where g.rolname = :g and u.rolname = current_user"),
                        {{QStringLiteral("g"), StoreUploadRole(headOffice.params().database)}}))
        return Outcome::failure(headOffice.lastError());
    // No row means an ordinary login and is a plain false; a query that could not run has already
    // been returned as a failure.
    return query.next();
}

// The first binding stands. If the login is bound to store A and B is passed, the insert changes
// nothing, the row read back still says A, and the call is refused. Passing A again succeeds, so
// it can be called before every upload.
Outcome BindStoreUploadLogin(db::Connection &headOffice, const QString &storeId)
{
    const auto failed = [&] { return Outcome::failure(headOffice.lastError()); };
    // Inserting without looking first lets the server settle two first uploads that arrive
    // together. A conflict is not an error here, so success does not yet prove that the binding is
    // to this store.
    if (!headOffice.exec(QStringLiteral("insert into GG_SCMD (DLM, StoreID) values (current_user, :s) on conflict do nothing"),
                         {{QStringLiteral("s"), storeId}}))
        return failed();
    QSqlQuery query;
    // Reads the binding that actually holds, whether it was just made or existed before. The login
    // name is fetched along with it for the refusal message.
    if (!headOffice.run(query, QStringLiteral("select StoreID, current_user from GG_SCMD where DLM = current_user")))
        return failed();
    if (!query.next())
        return Outcome::failure(QStringLiteral("无法确定登录名的门店！"));
    // Compared as exact text, so the store must pass its ID in the same spelling every time.
    if (query.value(0).toString() != storeId)
        return Outcome::failure(QStringLiteral("登录名[") + query.value(1).toString() + QStringLiteral("]属于另一门店，不能为本店上传！"));
    return {};
}
