-- The analytic programmes and their subprogrammes, and the programme reports' index,
-- for an installation made before them, as in 02_ledger.sql and 02_ledger_journal.sql.
CREATE TABLE IF NOT EXISTS javprog (
  idjavprog INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig     INT NOT NULL DEFAULT 0,
  jgr      VARCHAR(3) NOT NULL DEFAULT '',
  opisprog VARCHAR(30) NOT NULL DEFAULT '',
  UNIQUE KEY javprog_code (knig, jgr)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS javpprog (
  idjavpprog  INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig        INT NOT NULL DEFAULT 0,
  jgr         VARCHAR(3) NOT NULL DEFAULT '',
  jpgr        VARCHAR(3) NOT NULL DEFAULT '',
  opispodprog VARCHAR(30) NOT NULL DEFAULT '',
  UNIQUE KEY javpprog_code (knig, jgr, jpgr)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The programme reports' index on the journal lines, as in 02_ledger_journal.sql.
ALTER TABLE gkniga ADD INDEX IF NOT EXISTS gkniga_programme (kcg, jgr, jpgr, data, konto, dolguva, pobaruva);
