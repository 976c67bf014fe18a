-- The journal's analytic index carries the due date last, so the quarterly
-- report of claims and liabilities abroad sums its account, partner and
-- currency groups in the index's order from the index alone; for an
-- installation made before it, as in 02_ledger_journal.sql.
ALTER TABLE gkniga DROP INDEX IF EXISTS gkniga_analytic,
  ADD INDEX gkniga_analytic (kcg, konto, firma, svaluta, edin, data, mes, dolguva, pobaruva, doleur, pobeur, valuta);
