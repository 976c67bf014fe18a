-- The journal: voucher subgroups, voucher headers and their lines, and the
-- archive register its lines take their archive numbers from.

CREATE TABLE gkniga3 (
  idgkniga3 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  grupa_kn SMALLINT NOT NULL DEFAULT 0,
  podgrupa_kn VARCHAR(5) NOT NULL DEFAULT '',
  opis_podgr VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (idgkniga3),
  KEY gkniga3_sub (knig, podgrupa_kn)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE gkniga2 (
  idgkniga2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  podgrupa_kn VARCHAR(5) NOT NULL DEFAULT '',
  nnalog VARCHAR(8) NOT NULL DEFAULT '',
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  data_kn DATE NULL,
  dolguva DECIMAL(18,4) NOT NULL DEFAULT 0,
  pobaruva DECIMAL(18,4) NOT NULL DEFAULT 0,
  doleur DECIMAL(18,4) NOT NULL DEFAULT 0,
  pobeur DECIMAL(18,4) NOT NULL DEFAULT 0,
  zk SMALLINT NOT NULL DEFAULT 0,
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  kn_kgr VARCHAR(12) NOT NULL DEFAULT '',
  kn_fgr VARCHAR(12) NOT NULL DEFAULT '',
  kcg VARCHAR(40) NOT NULL DEFAULT '',
  kcgp VARCHAR(50) NOT NULL DEFAULT '',
  kcgpn VARCHAR(60) NOT NULL DEFAULT '',
  f_devizi SMALLINT NOT NULL DEFAULT 0,
  arh2 SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idgkniga2),
  UNIQUE KEY gkniga2_key (kcgpn),
  KEY gkniga2_kcgp (kcgp, nalog),
  KEY gkniga2_kcg (kcg, nalog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE gkniga (
  idgkniga INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  podgrupa_kn VARCHAR(5) NOT NULL DEFAULT '',
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  kcg VARCHAR(40) NOT NULL DEFAULT '',
  kcgpn VARCHAR(60) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  konto VARCHAR(10) NOT NULL DEFAULT '',
  ckonto VARCHAR(24) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(24) NOT NULL DEFAULT '',
  data DATE NULL,
  dval INT NOT NULL DEFAULT 0,
  valuta DATE NULL,
  mes INT NOT NULL DEFAULT 0,
  data2 DATE NULL,
  opis VARCHAR(60) NOT NULL DEFAULT '',
  zabeleska VARCHAR(60) NOT NULL DEFAULT '',
  vvrska VARCHAR(20) NOT NULL DEFAULT '',
  dolguva DECIMAL(18,4) NOT NULL DEFAULT 0,
  pobaruva DECIMAL(18,4) NOT NULL DEFAULT 0,
  svaluta VARCHAR(5) NOT NULL DEFAULT 'EUR',
  kurs DECIMAL(18,4) NOT NULL DEFAULT 0,
  doleur DECIMAL(18,4) NOT NULL DEFAULT 0,
  pobeur DECIMAL(18,4) NOT NULL DEFAULT 0,
  jgr VARCHAR(3) NOT NULL DEFAULT '',
  jpgr VARCHAR(3) NOT NULL DEFAULT '',
  edin VARCHAR(5) NOT NULL DEFAULT '',
  cozp VARCHAR(5) NOT NULL DEFAULT '',
  dokbroj1 VARCHAR(45) NOT NULL DEFAULT '',
  iddok1 INT NOT NULL DEFAULT 0,
  iddok2 INT NOT NULL DEFAULT 0,
  kod_doks VARCHAR(10) NOT NULL DEFAULT '',
  arhivskibroj INT NOT NULL DEFAULT 0,
  arh2 SMALLINT NOT NULL DEFAULT 0,
  baraj1 VARCHAR(15) NOT NULL DEFAULT '',
  baraj2 VARCHAR(15) NOT NULL DEFAULT '',
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  tmst TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  PRIMARY KEY (idgkniga),
  KEY gkniga_voucher (kcgpn, red),
  KEY gkniga_source (kcg, dokbroj1),
  KEY gkniga_partner (kcg, cfirma),
  -- the trial balances and cumulatives read every line of a client-year
  -- from this index alone (covering: no row reads); the currency right after
  -- the account lets sums per account and currency follow the index order
  KEY gkniga_report (kcg, konto, svaluta, data, mes, nalog, firma, edin, dolguva, pobaruva, doleur, pobeur),
  -- the analytic summaries sum a client-year per account and partner (and
  -- currency) in this order, from the index alone; it also serves every
  -- look-up by client-year, account and partner; with the due date last the
  -- quarterly report of claims abroad sums its groups from it alone too
  KEY gkniga_analytic (kcg, konto, firma, svaluta, edin, data, mes, dolguva, pobaruva, doleur, pobeur, valuta),
  -- the open items read a client-year's partner lines in this order, and
  -- every column they take from this index alone (covering: no row reads);
  -- the id right after the date keeps lines of one day in the order entered
  KEY gkniga_items (kcg, firma, konto, data, idgkniga, svaluta, cfirma, edin, dolguva, pobaruva, doleur, pobeur,
                    valuta, vvrska, opis)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The journal's balances: the lines' debit and credit, in denars and in
-- currency, summed per client-year, account, currency, month of the line's
-- date (year * 100 + month, 0 for a line without a date), VAT month and
-- whether the line is in the opening voucher 00-0001, with the number of
-- lines (`stavki`: a report lists an account that has lines, even when they
-- sum to nothing, and not one whose lines are gone). Triggers on gkniga keep
-- them in the transaction that writes the lines, whatever path writes them.
-- Each connection adds to its own slot (its id modulo 16), so workstations
-- posting into the same accounts at once do not wait on one row; a balance
-- is the sum over the slots. The rows are the reports' to read and the
-- triggers', the journal's bulk writers' (the same sums, one statement a
-- batch) and `ledger::rebuildBalances` (kovra-admin balances) to write.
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
  stavki INT NOT NULL DEFAULT 0,
  PRIMARY KEY (kcg, konto, svaluta, ym, mes, otvoranje, slot)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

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

-- The archive register: one number per document, counted per tenant,
-- client, year and document kind (or over all kinds of the year when the
-- client says so). The journal numbers its documents here; the HR records
-- keep their entries here too (data2, validen, sifra, imedok, red).
CREATE TABLE arhiva (
  idarhiva INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kod_doks VARCHAR(10) NOT NULL DEFAULT '',
  arhivskibroj INT NOT NULL DEFAULT 0,
  datapriem DATETIME NULL,
  data DATE NULL,
  data2 DATE NULL,
  validen SMALLINT NOT NULL DEFAULT 0,
  -- a journal line's description and note, with the blank between them
  opis VARCHAR(121) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(22) NOT NULL DEFAULT '',
  sifra INT NOT NULL DEFAULT 0,
  csifra VARCHAR(24) NOT NULL DEFAULT '',
  folderdok VARCHAR(250) NOT NULL DEFAULT '',
  imedok VARCHAR(45) NOT NULL DEFAULT '',
  izvornoime VARCHAR(120) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idarhiva),
  KEY arhiva_number (knig, client, godina, kod_doks, arhivskibroj),
  -- the partner register counts and moves references by key
  KEY arhiva_partner (cfirma)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The programme reports sum one programme's (or subprogramme's) lines of a
-- client-year and period from this index alone, and list them from it.
ALTER TABLE gkniga ADD KEY gkniga_programme (kcg, jgr, jpgr, data, konto, dolguva, pobaruva);

-- The paid-income return for other recipients sums a client-year's coded
-- debits per income code and partner from this index alone, in its order,
-- reading only the lines that carry a code.
ALTER TABLE gkniga ADD KEY gkniga_income (kcg, cozp, firma, dolguva);
