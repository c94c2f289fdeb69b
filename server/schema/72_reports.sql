-- Report templates (a tree of reports and folders; report_file holds a template as Base64 text, 76
-- characters a line with CR LF between lines) with the staff groups and users who may run each report, and
-- the groups and users with access to every report (report_access). The report window checks the tree and
-- its rights out as GET_REPORT and sends them back as PUT_REPORT; the windows that run reports read them
-- with their reference sets. A set sent back takes the rights of removed reports with them.
CREATE TABLE IF NOT EXISTS report (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL DEFAULT '',
    tindex INTEGER NOT NULL DEFAULT 0,
    tlevel INTEGER NOT NULL DEFAULT 0,
    absindex INTEGER NOT NULL DEFAULT 0,
    folder INTEGER NOT NULL DEFAULT 0,
    report_file TEXT
);

CREATE TABLE IF NOT EXISTS report_right (
    id INTEGER PRIMARY KEY,
    report_id INTEGER NOT NULL,
    group_id INTEGER,
    user_id INTEGER
);
CREATE INDEX IF NOT EXISTS report_right_report ON report_right (report_id);

CREATE TABLE IF NOT EXISTS report_access (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    user_id INTEGER
);

INSERT INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('report', 'report_right', 'report_id');
