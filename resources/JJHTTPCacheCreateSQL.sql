-- The HTTP response cache: one row per cache key. The store writes the six columns by position:
-- the key, the reply bytes, the storing moment ("yyyy-MM-dd HH:mm:ss +0000", UTC) and three
-- reserved texts, left empty. REPLACE replaces the row of the same key.
CREATE TABLE IF NOT EXISTS HTTPCache (
    url          TEXT PRIMARY KEY NOT NULL,
    responseData BLOB,
    updateTime   TEXT NOT NULL,
    reserved1    TEXT,
    reserved2    TEXT,
    reserved3    TEXT
);
-- The clean-up deletes by age.
CREATE INDEX IF NOT EXISTS HTTPCache_updateTime ON HTTPCache (updateTime);
