-- The journal's balances count their lines (`stavki`), and the balance
-- triggers skip their rows while the session variable @gkniga_saldo_off is
-- set, for a bulk writer that adds the balances of its batch itself; as in
-- 02_ledger_journal.sql. The balances are then summed afresh from the lines
-- (running this again gives the same rows).
ALTER TABLE gkniga_saldo ADD COLUMN IF NOT EXISTS stavki INT NOT NULL DEFAULT 0 AFTER pobeur;

DELIMITER $$

-- Each trigger does nothing while the session variable @gkniga_saldo_off is
-- set: a bulk writer of the lines (ledger/journal/journallines.cpp) adds the
-- balances of its whole batch itself, in one grouped statement of the same
-- transaction, with data::TriggersOff around its own statements.
CREATE OR REPLACE TRIGGER gkniga_saldo_insert AFTER INSERT ON gkniga FOR EACH ROW
  IF @gkniga_saldo_off IS NULL THEN
    INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur, stavki)
    VALUES (NEW.kcg, NEW.konto, NEW.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM NEW.data), 0), NEW.mes,
            NEW.nalog = '00-0001', CONNECTION_ID() MOD 16, NEW.dolguva, NEW.pobaruva, NEW.doleur, NEW.pobeur, 1)
    ON DUPLICATE KEY UPDATE dolguva = dolguva + VALUES(dolguva), pobaruva = pobaruva + VALUES(pobaruva),
                            doleur = doleur + VALUES(doleur), pobeur = pobeur + VALUES(pobeur),
                            stavki = stavki + VALUES(stavki);
  END IF
$$

CREATE OR REPLACE TRIGGER gkniga_saldo_delete AFTER DELETE ON gkniga FOR EACH ROW
  IF @gkniga_saldo_off IS NULL THEN
    INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur, stavki)
    VALUES (OLD.kcg, OLD.konto, OLD.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM OLD.data), 0), OLD.mes,
            OLD.nalog = '00-0001', CONNECTION_ID() MOD 16, -OLD.dolguva, -OLD.pobaruva, -OLD.doleur, -OLD.pobeur, -1)
    ON DUPLICATE KEY UPDATE dolguva = dolguva + VALUES(dolguva), pobaruva = pobaruva + VALUES(pobaruva),
                            doleur = doleur + VALUES(doleur), pobeur = pobeur + VALUES(pobeur),
                            stavki = stavki + VALUES(stavki);
  END IF
$$

-- A change that moves no amount and no key column (a description, an
-- archive number, a link) leaves the balances alone.
CREATE OR REPLACE TRIGGER gkniga_saldo_update AFTER UPDATE ON gkniga FOR EACH ROW
BEGIN
  IF @gkniga_saldo_off IS NULL
     AND NOT (OLD.kcg <=> NEW.kcg AND OLD.konto <=> NEW.konto AND OLD.svaluta <=> NEW.svaluta
              AND EXTRACT(YEAR_MONTH FROM OLD.data) <=> EXTRACT(YEAR_MONTH FROM NEW.data) AND OLD.mes <=> NEW.mes
              AND (OLD.nalog = '00-0001') <=> (NEW.nalog = '00-0001')
              AND OLD.dolguva = NEW.dolguva AND OLD.pobaruva = NEW.pobaruva
              AND OLD.doleur = NEW.doleur AND OLD.pobeur = NEW.pobeur) THEN
    INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur, stavki)
    VALUES (OLD.kcg, OLD.konto, OLD.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM OLD.data), 0), OLD.mes,
            OLD.nalog = '00-0001', CONNECTION_ID() MOD 16, -OLD.dolguva, -OLD.pobaruva, -OLD.doleur, -OLD.pobeur, -1),
           (NEW.kcg, NEW.konto, NEW.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM NEW.data), 0), NEW.mes,
            NEW.nalog = '00-0001', CONNECTION_ID() MOD 16, NEW.dolguva, NEW.pobaruva, NEW.doleur, NEW.pobeur, 1)
    ON DUPLICATE KEY UPDATE dolguva = dolguva + VALUES(dolguva), pobaruva = pobaruva + VALUES(pobaruva),
                            doleur = doleur + VALUES(doleur), pobeur = pobeur + VALUES(pobeur),
                            stavki = stavki + VALUES(stavki);
  END IF;
END
$$

DELIMITER ;

DELETE FROM gkniga_saldo;

INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur, stavki)
SELECT kcg, konto, svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM data), 0) AS ym, mes, nalog = '00-0001' AS otvoranje, 0,
       SUM(dolguva), SUM(pobaruva), SUM(doleur), SUM(pobeur), COUNT(*)
  FROM gkniga
 GROUP BY kcg, konto, svaluta, ym, mes, otvoranje;
