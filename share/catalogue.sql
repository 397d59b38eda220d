-- A shelf of tapes in one SQLite database, loaded from kestrix's /C files.
--
-- Read this file at the start of every load; it makes the tables the first
-- time and leaves what they hold:
--
--   sqlite3 shelf.db ".read catalogue.sql" \
--     ".import --csv --skip 1 TAPE1.HED volume_records" \
--     ".import --csv --skip 1 TAPE1.FIL file_records"
--
-- Import each .FIL into the view for the switches it was written with:
-- file_records (/C), split_file_records (/C /S), merged_file_records
-- (/C /M, which has no .HED) or merged_split_file_records (/C /M /S); each
-- .HED into volume_records. The first record of a tape in a load replaces
-- what was held of that tape before: a .HED its volumes, a .FIL its files
-- (with /M both), so a tape catalogued again is loaded again the same way.
--
-- A view refuses every row that does not fit it (a volume that is not a
-- number, a file date that is not YYYY-MM-DD, a size that is not a whole
-- number, a field missing), with a message that says where the file
-- belongs; sqlite3 then ends with an error status. Only an accepted row
-- replaces a tape's old rows, so a file imported into the wrong view
-- changes nothing. (A .FIL written with /M begins each record with the
-- eight fields of its volume: imported into volume_records, it gives the
-- rows its .HED would.)

-- One row per volume of each tape.
CREATE TABLE IF NOT EXISTS volumes (
  tape TEXT NOT NULL,
  volume INTEGER NOT NULL,
  info TEXT,
  serial TEXT,
  created_date TEXT,   -- YYYY-MM-DD
  created_time TEXT,   -- HH:MM, 24-hour
  created_by TEXT,
  title TEXT,
  PRIMARY KEY (tape, volume)
);

-- One row per file of each volume. Without /S the name holds the whole
-- file name and the extension is empty; file_name is the whole name
-- either way.
CREATE TABLE IF NOT EXISTS files (
  tape TEXT NOT NULL,
  volume INTEGER NOT NULL,
  directory TEXT NOT NULL,
  name TEXT NOT NULL,
  extension TEXT NOT NULL DEFAULT '',
  date TEXT,           -- YYYY-MM-DD
  time TEXT,           -- HH:MM, 24-hour
  size INTEGER,        -- bytes
  file_name TEXT GENERATED ALWAYS AS (
    CASE WHEN extension = '' THEN name ELSE name || '.' || extension END),
  PRIMARY KEY (tape, volume, directory, name, extension)
);
CREATE INDEX IF NOT EXISTS files_by_file_name ON files (file_name);

-- The tapes whose old volumes or files the current load has already
-- replaced: a .HED replaces a tape's volumes, a .FIL its files (with /M,
-- both).
DROP TABLE IF EXISTS loaded_tapes;
CREATE TABLE loaded_tapes (tape TEXT, rows TEXT, PRIMARY KEY (tape, rows));

-- The first record of a tape in this load: its old rows of that kind go.
CREATE TRIGGER replace_tape
  AFTER INSERT ON loaded_tapes
BEGIN
  DELETE FROM files WHERE tape = NEW.tape AND NEW.rows = 'files';
  DELETE FROM volumes WHERE tape = NEW.tape AND NEW.rows = 'volumes';
END;

-- The views the .import commands write into, one per record layout, and
-- their triggers, made again on every load so that a shelf made with an
-- earlier schema checks its rows as this one does. A header row imported
-- by mistake (without --skip 1) is left out.
--
-- sqlite3 cuts a row with more fields than the view has to the view's
-- width, and fills one with fewer with NULL, so a record of another layout
-- arrives with its fields out of place or missing. Where the file date
-- (YYYY-MM-DD), the time (HH:MM) and the size then land tells which layout
-- it has, and the message names its view.
CREATE VIEW IF NOT EXISTS volume_records AS
  SELECT tape, volume, info, serial, created_date, created_time, created_by,
         title FROM volumes;
CREATE VIEW IF NOT EXISTS file_records AS
  SELECT tape, volume, directory, name, date, time, size FROM files;
CREATE VIEW IF NOT EXISTS split_file_records AS
  SELECT tape, volume, directory, name, extension, date, time, size FROM files;
CREATE VIEW IF NOT EXISTS merged_file_records AS
  SELECT tape, volume, info, serial, created_date, created_time, created_by,
         title, directory, name, date, time, size
  FROM files JOIN volumes USING (tape, volume);
CREATE VIEW IF NOT EXISTS merged_split_file_records AS
  SELECT tape, volume, info, serial, created_date, created_time, created_by,
         title, directory, name, extension, date, time, size
  FROM files JOIN volumes USING (tape, volume);

DROP TRIGGER IF EXISTS load_volume_record;
CREATE TRIGGER load_volume_record
  INSTEAD OF INSERT ON volume_records WHEN NEW.volume IS NOT 'volume'
BEGIN
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C /S, not of volume_records: import it into split_file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]'), 0)
      AND coalesce(NEW.created_time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.created_by GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.title GLOB '[0-9]*' AND NEW.title NOT GLOB '*[^0-9]*'), 0);
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C, not of volume_records: import it into file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]'), 0)
      AND coalesce(NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.created_by GLOB '[0-9]*' AND NEW.created_by NOT GLOB '*[^0-9]*')
      AND NEW.title IS NULL, 0);
  SELECT RAISE(ABORT, 'not a record of volume_records (a .HED of kestrix /C): a .HED goes into volume_records, a .FIL into file_records, split_file_records (/S), merged_file_records (/M) or merged_split_file_records (/M /S)')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]'), 0);
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape, 'volumes');
  INSERT OR REPLACE INTO volumes VALUES (NEW.tape, NEW.volume, NEW.info,
    NEW.serial, NEW.created_date, NEW.created_time, NEW.created_by,
    NEW.title);
END;

DROP TRIGGER IF EXISTS load_file_record;
CREATE TRIGGER load_file_record
  INSTEAD OF INSERT ON file_records WHEN NEW.volume IS NOT 'volume'
BEGIN
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C /S, not of file_records: import it into split_file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.size GLOB '[0-2][0-9]:[0-5][0-9]', 0);
  SELECT RAISE(ABORT, 'not a record of file_records (a .FIL of kestrix /C): a .HED goes into volume_records, a .FIL into file_records, split_file_records (/S), merged_file_records (/M) or merged_split_file_records (/M /S)')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0);
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape, 'files');
  INSERT OR REPLACE INTO files (tape, volume, directory, name, date, time,
    size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name, NEW.date,
    NEW.time, NEW.size);
END;

DROP TRIGGER IF EXISTS load_split_file_record;
CREATE TRIGGER load_split_file_record
  INSTEAD OF INSERT ON split_file_records WHEN NEW.volume IS NOT 'volume'
BEGIN
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C, not of split_file_records: import it into file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.extension IS NOT NULL
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.extension GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.date GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.time GLOB '[0-9]*' AND NEW.time NOT GLOB '*[^0-9]*')
      AND NEW.size IS NULL, 0);
  SELECT RAISE(ABORT, 'not a record of split_file_records (a .FIL of kestrix /C /S): a .HED goes into volume_records, a .FIL into file_records, split_file_records (/S), merged_file_records (/M) or merged_split_file_records (/M /S)')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.extension IS NOT NULL
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0);
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape, 'files');
  INSERT OR REPLACE INTO files (tape, volume, directory, name, extension,
    date, time, size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name,
    NEW.extension, NEW.date, NEW.time, NEW.size);
END;

DROP TRIGGER IF EXISTS load_merged_file_record;
CREATE TRIGGER load_merged_file_record
  INSTEAD OF INSERT ON merged_file_records WHEN NEW.volume IS NOT 'volume'
BEGIN
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C /S, not of merged_file_records: import it into split_file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.created_time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.created_by GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.title GLOB '[0-9]*' AND NEW.title NOT GLOB '*[^0-9]*')
      AND NEW.directory IS NULL, 0);
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C, not of merged_file_records: import it into file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.created_by GLOB '[0-9]*' AND NEW.created_by NOT GLOB '*[^0-9]*')
      AND NEW.title IS NULL, 0);
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C /M /S, not of merged_file_records: import it into merged_split_file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.size GLOB '[0-2][0-9]:[0-5][0-9]', 0);
  SELECT RAISE(ABORT, 'a .HED of kestrix /C, not of merged_file_records: import it into volume_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.title IS NOT NULL
      AND NEW.directory IS NULL, 0);
  SELECT RAISE(ABORT, 'not a record of merged_file_records (a .FIL of kestrix /C /M): a .HED goes into volume_records, a .FIL into file_records, split_file_records (/S), merged_file_records (/M) or merged_split_file_records (/M /S)')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0);
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape, 'volumes');
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape, 'files');
  INSERT OR REPLACE INTO volumes VALUES (NEW.tape, NEW.volume, NEW.info,
    NEW.serial, NEW.created_date, NEW.created_time, NEW.created_by,
    NEW.title);
  INSERT OR REPLACE INTO files (tape, volume, directory, name, date, time,
    size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name, NEW.date,
    NEW.time, NEW.size);
END;

DROP TRIGGER IF EXISTS load_merged_split_file_record;
CREATE TRIGGER load_merged_split_file_record
  INSTEAD OF INSERT ON merged_split_file_records WHEN NEW.volume IS NOT 'volume'
BEGIN
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C /S, not of merged_split_file_records: import it into split_file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.extension IS NOT NULL
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.created_time GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.created_by GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.title GLOB '[0-9]*' AND NEW.title NOT GLOB '*[^0-9]*')
      AND NEW.directory IS NULL, 0);
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C, not of merged_split_file_records: import it into file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.extension IS NOT NULL
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.created_by GLOB '[0-9]*' AND NEW.created_by NOT GLOB '*[^0-9]*')
      AND NEW.title IS NULL, 0);
  SELECT RAISE(ABORT, 'a .FIL of kestrix /C /M, not of merged_split_file_records: import it into merged_file_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.extension IS NOT NULL
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.extension GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND NEW.date GLOB '[0-2][0-9]:[0-5][0-9]'
      AND (NEW.time GLOB '[0-9]*' AND NEW.time NOT GLOB '*[^0-9]*')
      AND NEW.size IS NULL, 0);
  SELECT RAISE(ABORT, 'a .HED of kestrix /C, not of merged_split_file_records: import it into volume_records')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.extension IS NOT NULL
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0)
      AND coalesce(NEW.title IS NOT NULL
      AND NEW.directory IS NULL, 0);
  SELECT RAISE(ABORT, 'not a record of merged_split_file_records (a .FIL of kestrix /C /M /S): a .HED goes into volume_records, a .FIL into file_records, split_file_records (/S), merged_file_records (/M) or merged_split_file_records (/M /S)')
    WHERE NOT coalesce((NEW.volume GLOB '[0-9]*' AND NEW.volume NOT GLOB '*[^0-9]*')
      AND NEW.title IS NOT NULL
      AND (NEW.created_date = '' OR NEW.created_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
      AND (NEW.created_time = '' OR NEW.created_time GLOB '[0-2][0-9]:[0-5][0-9]')
      AND NEW.extension IS NOT NULL
      AND NEW.date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
      AND (NEW.size GLOB '[0-9]*' AND NEW.size NOT GLOB '*[^0-9]*'), 0);
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape, 'volumes');
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape, 'files');
  INSERT OR REPLACE INTO volumes VALUES (NEW.tape, NEW.volume, NEW.info,
    NEW.serial, NEW.created_date, NEW.created_time, NEW.created_by,
    NEW.title);
  INSERT OR REPLACE INTO files (tape, volume, directory, name, extension,
    date, time, size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name,
    NEW.extension, NEW.date, NEW.time, NEW.size);
END;
