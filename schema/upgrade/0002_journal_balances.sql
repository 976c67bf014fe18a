-- The journal's balances (gkniga_saldo) for an installation made before
-- them: the table and the triggers that keep it, as in 02_ledger_journal.sql,
-- then the balances of every line there is, summed afresh (running this
-- again gives the same rows).
CREATE TABLE IF NOT EXISTS gkniga_saldo (
  kcg VARCHAR(40) NOT NULL,
  konto VARCHAR(10) NOT NULL,
  svaluta VARCHAR(5) NOT NULL,
  ym INT NOT NULL,
  mes INT NOT NULL,
  otvoranje TINYINT NOT NULL,
  slot TINYINT NOT NULL,
  dolguva DECIMAL(18,4) NOT NULL DEFAULT 0,
  pobaruva DECIMAL(18,4) NOT NULL DEFAULT 0,
  doleur DECIMAL(18,4) NOT NULL DEFAULT 0,
  pobeur DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (kcg, konto, svaluta, ym, mes, otvoranje, slot)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

DELIMITER $$

CREATE OR REPLACE TRIGGER gkniga_saldo_insert AFTER INSERT ON gkniga FOR EACH ROW
  INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur)
  VALUES (NEW.kcg, NEW.konto, NEW.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM NEW.data), 0), NEW.mes,
          NEW.nalog = '00-0001', CONNECTION_ID() MOD 16, NEW.dolguva, NEW.pobaruva, NEW.doleur, NEW.pobeur)
  ON DUPLICATE KEY UPDATE dolguva = dolguva + VALUES(dolguva), pobaruva = pobaruva + VALUES(pobaruva),
                          doleur = doleur + VALUES(doleur), pobeur = pobeur + VALUES(pobeur)
$$

CREATE OR REPLACE TRIGGER gkniga_saldo_delete AFTER DELETE ON gkniga FOR EACH ROW
  INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur)
  VALUES (OLD.kcg, OLD.konto, OLD.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM OLD.data), 0), OLD.mes,
          OLD.nalog = '00-0001', CONNECTION_ID() MOD 16, -OLD.dolguva, -OLD.pobaruva, -OLD.doleur, -OLD.pobeur)
  ON DUPLICATE KEY UPDATE dolguva = dolguva + VALUES(dolguva), pobaruva = pobaruva + VALUES(pobaruva),
                          doleur = doleur + VALUES(doleur), pobeur = pobeur + VALUES(pobeur)
$$

-- A change that moves no amount and no key column (a description, an
-- archive number, a link) leaves the balances alone.
CREATE OR REPLACE TRIGGER gkniga_saldo_update AFTER UPDATE ON gkniga FOR EACH ROW
BEGIN
  IF NOT (OLD.kcg <=> NEW.kcg AND OLD.konto <=> NEW.konto AND OLD.svaluta <=> NEW.svaluta
          AND EXTRACT(YEAR_MONTH FROM OLD.data) <=> EXTRACT(YEAR_MONTH FROM NEW.data) AND OLD.mes <=> NEW.mes
          AND (OLD.nalog = '00-0001') <=> (NEW.nalog = '00-0001')
          AND OLD.dolguva = NEW.dolguva AND OLD.pobaruva = NEW.pobaruva
          AND OLD.doleur = NEW.doleur AND OLD.pobeur = NEW.pobeur) THEN
    INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur)
    VALUES (OLD.kcg, OLD.konto, OLD.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM OLD.data), 0), OLD.mes,
            OLD.nalog = '00-0001', CONNECTION_ID() MOD 16, -OLD.dolguva, -OLD.pobaruva, -OLD.doleur, -OLD.pobeur),
           (NEW.kcg, NEW.konto, NEW.svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM NEW.data), 0), NEW.mes,
            NEW.nalog = '00-0001', CONNECTION_ID() MOD 16, NEW.dolguva, NEW.pobaruva, NEW.doleur, NEW.pobeur)
    ON DUPLICATE KEY UPDATE dolguva = dolguva + VALUES(dolguva), pobaruva = pobaruva + VALUES(pobaruva),
                            doleur = doleur + VALUES(doleur), pobeur = pobeur + VALUES(pobeur);
  END IF;
END
$$

DELIMITER ;

DELETE FROM gkniga_saldo;

INSERT INTO gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur)
SELECT kcg, konto, svaluta, COALESCE(EXTRACT(YEAR_MONTH FROM data), 0) AS ym, mes, nalog = '00-0001' AS otvoranje, 0,
       SUM(dolguva), SUM(pobaruva), SUM(doleur), SUM(pobeur)
  FROM gkniga
 GROUP BY kcg, konto, svaluta, ym, mes, otvoranje;
