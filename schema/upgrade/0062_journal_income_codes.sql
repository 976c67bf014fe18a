-- The paid-income return's index on the journal lines' income codes, for an
-- installation made before it, as in 02_ledger_journal.sql.
ALTER TABLE gkniga ADD INDEX IF NOT EXISTS gkniga_income (kcg, cozp, firma, dolguva);
