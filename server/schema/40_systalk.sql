-- The system talk and the lock status: chat messages between staff users, the shop's events for the
-- notices with what each user has been told of them, the kinds of notice a client may ask for, the captions
-- of the operations that hold locks, and the staff groups of the demo users.

-- SENT_AT comes from the chat clock (server_settings "chat_clock"): local time with microseconds, strictly
-- increasing over messages and chat answers, so a poll that goes on from its answer time misses nothing
-- and gets nothing twice. TO_USER_ID NULL is a message for everybody.
CREATE TABLE chat_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    from_user_id INTEGER NOT NULL,
    to_user_id INTEGER,
    message_txt TEXT NOT NULL,
    sent_at TEXT NOT NULL
);
CREATE INDEX chat_messages_sent_at ON chat_messages (sent_at);
INSERT INTO server_settings (name, value) VALUES ('chat_clock', '');

-- One row per event (a lock taken or released, a table set sent) with the user who caused it.
CREATE TABLE events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key_name TEXT NOT NULL,
    user_id INTEGER NOT NULL,
    operation TEXT,
    happened_at INTEGER NOT NULL
);

-- The last event each user has been told of (or was there when the user first polled).
CREATE TABLE event_reads (
    user_id INTEGER PRIMARY KEY,
    last_event_id INTEGER NOT NULL
);

CREATE TABLE notice_kinds (
    id INTEGER PRIMARY KEY,
    key_name TEXT NOT NULL UNIQUE,
    value_txt TEXT NOT NULL,
    pos INTEGER NOT NULL DEFAULT 0
);
INSERT INTO notice_kinds (id, key_name, value_txt, pos) VALUES
    (1, 'kLockTake', 'Сотрудник заблокировал таблицы для правки', 1),
    (2, 'kLockRelease', 'Сотрудник освободил таблицы', 2),
    (3, 'kTableSetSent', 'Сотрудник отправил таблицы на сервер', 3);

CREATE TABLE operation_captions (
    name TEXT PRIMARY KEY,
    caption TEXT NOT NULL
);
INSERT INTO operation_captions (name, caption) VALUES
    ('PUT_DEMO', 'Демо-набор'),
    ('UPDATE_DEMO', 'Демо-набор: строки');

-- What the server reports as its version; a client of another short version warns of it.
INSERT INTO server_settings (name, value) VALUES ('server_version', 'Korvan Shop v6.0.0');

-- The staff groups of the demo users who had none (the managers' group came with the user keys). Releasing
-- the locks of other users is the right UNLOCK_ANY_TABLES, which only the administrator (every right) has.
INSERT INTO user_group (id, name) VALUES (2, 'Администраторы'), (3, 'Гости');
INSERT INTO user_shop (id, group_id) VALUES (1, 2), (3, 3);
