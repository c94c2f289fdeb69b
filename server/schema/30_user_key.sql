-- User keys: the shop's named constants (code, name, description, value) in a tree of key groups, with the
-- staff groups and users who may edit the values of a group. A right on group 0 covers every group.
CREATE TABLE user_group (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);

-- The staff group of a user of the shop's administration (ID is the user's id).
CREATE TABLE user_shop (
    id INTEGER PRIMARY KEY,
    group_id INTEGER
);

CREATE TABLE user_key (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    tindex INTEGER NOT NULL DEFAULT 0,
    tlevel INTEGER NOT NULL DEFAULT 0,
    absindex INTEGER NOT NULL DEFAULT 0,
    folder INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE user_key_value (
    id INTEGER PRIMARY KEY,
    user_key_id INTEGER NOT NULL,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    descr TEXT,
    value_txt TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE user_key_right (
    id INTEGER PRIMARY KEY,
    user_key_id INTEGER NOT NULL,
    group_id INTEGER,
    user_id INTEGER
);

INSERT INTO table_sets (name, pos, server_table, local_table, select_sql, files) VALUES
    ('GET_USER_KEY', 1, 'user_key', 'CUT_USER_KEY', NULL, 0),
    ('GET_USER_KEY', 2, 'user_key_value', 'CUT_USER_KEY_VALUE', NULL, 0),
    ('GET_USER_KEY', 3, 'user_key_right', 'CUT_USER_KEY_RIGHT', NULL, 0),
    ('GET_USER_KEY', 4, 'user_shop', 'CUT_USER_SHOP',
     'SELECT users.id AS id, user_shop.group_id AS group_id, users.name AS name FROM users
      LEFT JOIN user_shop ON user_shop.id = users.id', 0),
    ('UPDATE_USER_KEY', 1, 'user_key_value', 'V_USER_KEY_UPDATE', NULL, 0);

-- A value may be changed by a user named in its group's rights, a member of a staff group named there, or
-- a user or group with a right on group 0.
INSERT INTO row_guards (operation, server_table, check_sql) VALUES
    ('UPDATE_USER_KEY', 'user_key_value',
     'SELECT COUNT(*) FROM user_key_value v
      JOIN user_key_right r ON r.user_key_id IN (v.user_key_id, 0)
      LEFT JOIN user_shop s ON s.id = :user_id
      WHERE v.id = :id AND (r.user_id = :user_id OR (r.group_id IS NOT NULL AND r.group_id = s.group_id))');
