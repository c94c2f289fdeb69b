-- The site's scripts: the files themselves live in the data folder's "site/" (templates, PHP pages, modules,
-- images, see lib/scripts.php); what the scripts window keeps of a file beside its text lives here, by the
-- file's path in the site: the descriptions and lists of a module or page, its cache settings, the archived
-- source of an encoded file, and whether the file was last written as UTF-8 (else in the shop's code page).
CREATE TABLE script_attributes (
    path TEXT PRIMARY KEY,
    unit_info TEXT NOT NULL DEFAULT '',
    param_info TEXT NOT NULL DEFAULT '',
    table_info TEXT NOT NULL DEFAULT '',
    includes TEXT NOT NULL DEFAULT '',
    cache_on INTEGER NOT NULL DEFAULT 1,
    cache_time INTEGER NOT NULL DEFAULT 0,
    original TEXT NOT NULL DEFAULT '',
    unicode INTEGER NOT NULL DEFAULT 0
);

-- The prefix of the site database's tables, sent with the tree; the template the site shows its pages in.
INSERT INTO server_settings (name, value) VALUES ('scripts_dbnick', 'ks'), ('site_template', 'default');
