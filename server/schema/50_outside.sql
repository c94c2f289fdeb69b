-- Outside pages (a tree of web pages and folders that staff open in the program's page viewer) and
-- in-window links (pages shown inside the goods, order and client windows, PLACE 0, 1, 2), each with the
-- staff groups and users it is granted to. OUTSIDE_ACCESS names the groups and users with full access to
-- both lists. The rights window checks the lists and their rights out as GET_OUTSIDE_RIGHT and sends them
-- back as PUT_OUTSIDE_RIGHT; GET_OUTSIDE gives the viewer the pages the requesting user may open.
--
-- A page address may begin with "{SHOP}": the address the client reached this server at (the demo pages
-- point at the server's own page script, whatever port it runs on).
CREATE TABLE outside (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT NOT NULL DEFAULT '',
    tindex INTEGER NOT NULL DEFAULT 0,
    tlevel INTEGER NOT NULL DEFAULT 0,
    absindex INTEGER NOT NULL DEFAULT 0,
    folder INTEGER NOT NULL DEFAULT 0,
    url TEXT,
    auth INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE outside_right (
    id INTEGER PRIMARY KEY,
    outside_id INTEGER NOT NULL,
    group_id INTEGER,
    user_id INTEGER
);
CREATE INDEX outside_right_page ON outside_right (outside_id);

CREATE TABLE inside (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    place INTEGER NOT NULL DEFAULT 0,
    name TEXT NOT NULL DEFAULT '',
    url TEXT,
    auth INTEGER NOT NULL DEFAULT 0,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE inside_right (
    id INTEGER PRIMARY KEY,
    inside_id INTEGER NOT NULL,
    group_id INTEGER,
    user_id INTEGER
);
CREATE INDEX inside_right_link ON inside_right (inside_id);

CREATE TABLE outside_access (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    user_id INTEGER
);

-- The client gives page rights and link rights their ids from one sequence (the page rights' generator),
-- so the generator of either table is kept at least as high as every id of both: a checked-out set then
-- starts that sequence above the ids of both tables, and a value sent back for one raises the other.
CREATE TRIGGER outside_right_id AFTER INSERT ON outside_right BEGIN
    INSERT INTO generators (table_name, value) VALUES ('outside_right', NEW.id)
        ON CONFLICT (table_name) DO UPDATE SET value = MAX(value, excluded.value);
END;
CREATE TRIGGER inside_right_id AFTER INSERT ON inside_right BEGIN
    INSERT INTO generators (table_name, value) VALUES ('inside_right', NEW.id)
        ON CONFLICT (table_name) DO UPDATE SET value = MAX(value, excluded.value);
END;
CREATE TRIGGER rights_generator_set AFTER INSERT ON generators
    WHEN NEW.table_name IN ('outside_right', 'inside_right') BEGIN
    INSERT INTO generators (table_name, value)
        VALUES (CASE NEW.table_name WHEN 'outside_right' THEN 'inside_right' ELSE 'outside_right' END, NEW.value)
        ON CONFLICT (table_name) DO UPDATE SET value = MAX(value, excluded.value);
END;
CREATE TRIGGER rights_generator_raised AFTER UPDATE ON generators
    WHEN NEW.table_name IN ('outside_right', 'inside_right') BEGIN
    INSERT INTO generators (table_name, value)
        VALUES (CASE NEW.table_name WHEN 'outside_right' THEN 'inside_right' ELSE 'outside_right' END, NEW.value)
        ON CONFLICT (table_name) DO UPDATE SET value = MAX(value, excluded.value);
END;

-- The rights window's set: both lists with their rights, and, read only, the staff groups, the users with
-- their groups and the full access.
INSERT INTO table_sets (name, pos, server_table, local_table, select_sql, files) VALUES
    ('GET_OUTSIDE_RIGHT', 1, 'outside', 'OUTSIDE', NULL, 0),
    ('GET_OUTSIDE_RIGHT', 2, 'outside_right', 'OUTSIDE_RIGHT', NULL, 0),
    ('GET_OUTSIDE_RIGHT', 3, 'inside', 'INSIDE', NULL, 0),
    ('GET_OUTSIDE_RIGHT', 4, 'inside_right', 'INSIDE_RIGHT', NULL, 0),
    ('GET_OUTSIDE_RIGHT', 5, 'user_group', 'CUT_USER_GROUP', NULL, 0),
    ('GET_OUTSIDE_RIGHT', 6, 'user_shop', 'CUT_USER_SHOP',
     'SELECT users.id AS id, user_shop.group_id AS group_id, users.name AS name FROM users
      LEFT JOIN user_shop ON user_shop.id = users.id', 0),
    ('GET_OUTSIDE_RIGHT', 7, 'outside_access', 'V_OUTSIDE_ACCESS', NULL, 0),
    ('PUT_OUTSIDE_RIGHT', 1, 'outside', 'OUTSIDE', NULL, 0),
    ('PUT_OUTSIDE_RIGHT', 2, 'outside_right', 'OUTSIDE_RIGHT', NULL, 0),
    ('PUT_OUTSIDE_RIGHT', 3, 'inside', 'INSIDE', NULL, 0),
    ('PUT_OUTSIDE_RIGHT', 4, 'inside_right', 'INSIDE_RIGHT', NULL, 0);

-- The viewer's set: the pages granted to the requesting user (shop_user_id()) through a right of the user
-- or of the user's staff group, with the folders above them; every page and folder with full access.
INSERT INTO table_sets (name, pos, server_table, local_table, select_sql, files) VALUES
    ('GET_OUTSIDE', 1, 'outside', 'CUT_OUTSIDE',
     'WITH RECURSIVE me (user_id, group_id) AS (
          SELECT users.id, user_shop.group_id FROM users LEFT JOIN user_shop ON user_shop.id = users.id
          WHERE users.id = shop_user_id()),
      everything (yes) AS (
          SELECT 1 FROM outside_access, me
          WHERE outside_access.user_id = me.user_id OR outside_access.group_id = me.group_id),
      granted (id) AS (
          SELECT outside.id FROM outside WHERE EXISTS (SELECT 1 FROM everything)
              OR (outside.folder = 0 AND EXISTS (
                  SELECT 1 FROM outside_right, me WHERE outside_right.outside_id = outside.id
                  AND (outside_right.user_id = me.user_id OR outside_right.group_id = me.group_id)))
          UNION
          SELECT outside.tindex FROM outside JOIN granted ON granted.id = outside.id WHERE outside.tindex <> 0)
      SELECT id, name, tindex, tlevel, absindex, folder, CASE WHEN url LIKE ''{SHOP}%'' THEN shop_address() || SUBSTR(url, 7) ELSE url END AS url, auth
      FROM outside WHERE id IN (SELECT id FROM granted)', 0);

-- Rights of removed pages and links go with them.
INSERT INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('outside', 'outside_right', 'outside_id'),
    ('inside', 'inside_right', 'inside_id');

INSERT INTO operation_captions (name, caption) VALUES ('PUT_OUTSIDE_RIGHT', 'Внешние страницы и их права');

-- The demo shop's pages: the managers' group sees the shop's site and the help, the reader the stock and the
-- help, the administrators (full access) everything. The "cabinet" pages log in by the login post (AUTH 1)
-- or show the page's own login form (AUTH 0).
INSERT INTO outside (id, skey, name, tindex, tlevel, absindex, folder, url, auth) VALUES
    (1, NULL, 'Сайт магазина', 0, 0, 1, 1, NULL, 0),
    (2, 'CABINET', 'Личный кабинет', 1, 1, 2, 0, '{SHOP}/outside/page.php', 1),
    (3, NULL, 'Вход на сайт', 1, 1, 3, 0, '{SHOP}/outside/page.php?view=entry', 0),
    (4, NULL, 'Склад', 0, 0, 4, 1, NULL, 0),
    (5, 'STOCK', 'Остатки', 4, 1, 5, 0, '{SHOP}/outside/page.php?view=stock', 1),
    (6, NULL, 'Справка', 0, 0, 6, 0, '{SHOP}/outside/page.php?view=help', 0);
INSERT INTO outside_right (id, outside_id, group_id, user_id) VALUES
    (1, 2, 1, NULL), (2, 3, 1, NULL), (3, 5, NULL, 3), (4, 6, 1, NULL), (5, 6, 3, NULL);
INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES
    (1, NULL, 0, 'Товар на сайте', '{SHOP}/outside/page.php?view=goods', 1, 1),
    (2, NULL, 1, 'Заказ на сайте', '{SHOP}/outside/page.php?view=order', 1, 1);
INSERT INTO inside_right (id, inside_id, group_id, user_id) VALUES (6, 1, 1, NULL), (7, 2, 1, NULL);
INSERT INTO outside_access (id, group_id, user_id) VALUES (1, 2, NULL);
INSERT INTO generators (table_name, value) VALUES ('outside', 6), ('inside', 2), ('outside_access', 1);

-- Every staff user may ask for the pages granted to them; the rights themselves are the administrator's.
INSERT OR IGNORE INTO user_rights (user_id, operation, can_write) VALUES (2, 'GET_OUTSIDE', 0), (3, 'GET_OUTSIDE', 0);
