-- A set's upload that comes in several documents is kept here, per operation and sender, until its last
-- document arrives; then all of them are applied in one transaction, so a broken upload changes nothing.
CREATE TABLE upload_parts (
    operation TEXT NOT NULL,
    user_id INTEGER NOT NULL,
    part INTEGER NOT NULL,
    parts INTEGER NOT NULL,
    body TEXT NOT NULL,
    PRIMARY KEY (operation, user_id, part)
);
