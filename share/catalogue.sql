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
-- everything held of that tape before, its files and its volumes, so a tape
-- catalogued again is loaded again the same way.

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

-- The tapes whose old rows the current load has already replaced.
CREATE TABLE IF NOT EXISTS loaded_tapes (tape TEXT PRIMARY KEY);
DELETE FROM loaded_tapes;

-- The views the .import commands write into, one per record layout. A
-- header row imported by mistake (without --skip 1) is left out.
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

-- The first record of a tape in this load: its old rows go.
CREATE TRIGGER IF NOT EXISTS replace_tape
  AFTER INSERT ON loaded_tapes
BEGIN
  DELETE FROM files WHERE tape = NEW.tape;
  DELETE FROM volumes WHERE tape = NEW.tape;
END;

CREATE TRIGGER IF NOT EXISTS load_volume_record
  INSTEAD OF INSERT ON volume_records WHEN NEW.volume <> 'volume'
BEGIN
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape);
  INSERT OR REPLACE INTO volumes VALUES (NEW.tape, NEW.volume, NEW.info,
    NEW.serial, NEW.created_date, NEW.created_time, NEW.created_by,
    NEW.title);
END;

CREATE TRIGGER IF NOT EXISTS load_file_record
  INSTEAD OF INSERT ON file_records WHEN NEW.volume <> 'volume'
BEGIN
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape);
  INSERT OR REPLACE INTO files (tape, volume, directory, name, date, time,
    size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name, NEW.date,
    NEW.time, NULLIF(NEW.size, ''));
END;

CREATE TRIGGER IF NOT EXISTS load_split_file_record
  INSTEAD OF INSERT ON split_file_records WHEN NEW.volume <> 'volume'
BEGIN
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape);
  INSERT OR REPLACE INTO files (tape, volume, directory, name, extension,
    date, time, size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name,
    NEW.extension, NEW.date, NEW.time, NULLIF(NEW.size, ''));
END;

CREATE TRIGGER IF NOT EXISTS load_merged_file_record
  INSTEAD OF INSERT ON merged_file_records WHEN NEW.volume <> 'volume'
BEGIN
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape);
  INSERT OR REPLACE INTO volumes VALUES (NEW.tape, NEW.volume, NEW.info,
    NEW.serial, NEW.created_date, NEW.created_time, NEW.created_by,
    NEW.title);
  INSERT OR REPLACE INTO files (tape, volume, directory, name, date, time,
    size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name, NEW.date,
    NEW.time, NULLIF(NEW.size, ''));
END;

CREATE TRIGGER IF NOT EXISTS load_merged_split_file_record
  INSTEAD OF INSERT ON merged_split_file_records WHEN NEW.volume <> 'volume'
BEGIN
  INSERT OR IGNORE INTO loaded_tapes VALUES (NEW.tape);
  INSERT OR REPLACE INTO volumes VALUES (NEW.tape, NEW.volume, NEW.info,
    NEW.serial, NEW.created_date, NEW.created_time, NEW.created_by,
    NEW.title);
  INSERT OR REPLACE INTO files (tape, volume, directory, name, extension,
    date, time, size) VALUES (NEW.tape, NEW.volume, NEW.directory, NEW.name,
    NEW.extension, NEW.date, NEW.time, NULLIF(NEW.size, ''));
END;
