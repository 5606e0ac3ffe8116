-- The plant database's tables as Tolvar stations use them (format 1). A station makes them
-- itself when they are missing; a plant that makes them itself runs this file once and
-- gives each station's role SELECT and INSERT on runs and SELECT on tolvar_schema.
CREATE TABLE IF NOT EXISTS runs (
    station text NOT NULL,              -- the station's name (config.ini, [Settings] station)
    run_id bigint NOT NULL,             -- the station's sequence: 1, 2, 3, ...
    program integer NOT NULL,           -- the PLC's program number
    product_name text NOT NULL,         -- from the station's catalogue; '' when unknown
    line text NOT NULL,                 -- the machine line, 'P110' ... 'BL600'; '' when unknown
    started timestamptz,                -- NULL when the station did not see the start
    ended timestamptz NOT NULL,
    duration_s double precision,        -- NULL when the start is unknown
    result text NOT NULL,               -- 'OK', 'NG', 'interrupted', ...
    expected_checkpoints integer,       -- the PLC's total_cp; NULL when not known
    passed_checkpoints integer[] NOT NULL, -- from 1, ascending
    ok_bit integer,                     -- the ok and ng words that ended the run
    ng_bit integer,
    received_at timestamptz NOT NULL DEFAULT clock_timestamp(), -- when the plant took it
    PRIMARY KEY (station, run_id)
);
CREATE INDEX IF NOT EXISTS runs_by_ended ON runs (ended);
CREATE INDEX IF NOT EXISTS runs_by_line_ended ON runs (line, ended);

CREATE TABLE IF NOT EXISTS tolvar_schema (version integer NOT NULL);
INSERT INTO tolvar_schema (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM tolvar_schema);
