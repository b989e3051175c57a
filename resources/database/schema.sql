-- The client's local database: nine tables in schema public.
-- Readers take the columns of SELECT * by position and inserts list their
-- values by position, so the column order of every table is binding.
-- Deletes never cascade: dependent rows stay where they are.

CREATE TABLE IF NOT EXISTS public."Users" (
    id                 serial PRIMARY KEY,
    username           text NOT NULL UNIQUE,
    password           text NOT NULL DEFAULT '',
    email              text NOT NULL DEFAULT '',
    autologin          boolean NOT NULL DEFAULT false,
    "currentViewIndex" integer NOT NULL DEFAULT -1
);

CREATE TABLE IF NOT EXISTS public."UserRights" (
    id                   serial PRIMARY KEY,
    "UserId"             integer NOT NULL,
    "Right_Playback"     boolean NOT NULL DEFAULT false,
    "Right_Export"       boolean NOT NULL DEFAULT false,
    "Right_UserSetup"    boolean NOT NULL DEFAULT false,
    "Right_Tabs"         boolean NOT NULL DEFAULT false,
    "Right_GUISetup"     boolean NOT NULL DEFAULT false,
    "Right_ClientSetup"  boolean NOT NULL DEFAULT false,
    "Right_Devices"      boolean NOT NULL DEFAULT false,
    "Right_Audio"        boolean NOT NULL DEFAULT false,
    "Right_MultiMonitor" boolean NOT NULL DEFAULT false,
    "Right_PTZ"          boolean NOT NULL DEFAULT false
);
CREATE INDEX IF NOT EXISTS "UserRights_UserId" ON public."UserRights" ("UserId");

CREATE TABLE IF NOT EXISTS public."Devices" (
    id         serial PRIMARY KEY,
    name       text NOT NULL DEFAULT '',
    address    text NOT NULL DEFAULT '',
    port       integer NOT NULL DEFAULT 0,
    p2pid      text NOT NULL DEFAULT '',
    login      text NOT NULL DEFAULT '',
    pass       text NOT NULL DEFAULT '',
    cmet       integer NOT NULL DEFAULT 0,
    dmet       integer NOT NULL DEFAULT 0,
    "UserId"   integer NOT NULL,
    "Endpoint" text NOT NULL
);
CREATE INDEX IF NOT EXISTS "Devices_UserId_Endpoint" ON public."Devices" ("UserId", "Endpoint");
CREATE INDEX IF NOT EXISTS "Devices_Endpoint" ON public."Devices" ("Endpoint");

CREATE TABLE IF NOT EXISTS public."Channels" (
    id               serial PRIMARY KEY,
    "Uuid"           text NOT NULL,
    "DeviceId"       integer NOT NULL,
    "Name"           text NOT NULL DEFAULT '',
    "Right_Live"     boolean NOT NULL DEFAULT true,
    "Right_Playback" boolean NOT NULL DEFAULT true,
    "Right_Export"   boolean NOT NULL DEFAULT true,
    "Right_Audio"    boolean NOT NULL DEFAULT true,
    "Right_PTZ"      boolean NOT NULL DEFAULT true
);
CREATE INDEX IF NOT EXISTS "Channels_DeviceId_Uuid" ON public."Channels" ("DeviceId", "Uuid");

CREATE TABLE IF NOT EXISTS public."Settings" (
    id       serial PRIMARY KEY,
    "Name"   text NOT NULL,
    "Value"  text,
    "UserId" integer NOT NULL
);
CREATE INDEX IF NOT EXISTS "Settings_UserId_Name" ON public."Settings" ("UserId", "Name");

CREATE TABLE IF NOT EXISTS public."ViewLayouts" (
    id           serial PRIMARY KEY,
    "Uuid"       text NOT NULL,
    "Name"       text NOT NULL DEFAULT '',
    "Resolution" integer NOT NULL,
    "UserId"     integer NOT NULL,
    "IsTemplate" boolean NOT NULL DEFAULT false,
    "ViewId"     integer NOT NULL DEFAULT -1
);
CREATE INDEX IF NOT EXISTS "ViewLayouts_UserId_Uuid" ON public."ViewLayouts" ("UserId", "Uuid");
CREATE INDEX IF NOT EXISTS "ViewLayouts_ViewId" ON public."ViewLayouts" ("ViewId");

CREATE TABLE IF NOT EXISTS public."ViewLayoutCells" (
    id         serial PRIMARY KEY,
    "LayoutId" integer NOT NULL,
    width      integer NOT NULL,
    height     integer NOT NULL,
    x          integer NOT NULL,
    y          integer NOT NULL
);
CREATE INDEX IF NOT EXISTS "ViewLayoutCells_LayoutId" ON public."ViewLayoutCells" ("LayoutId");

CREATE TABLE IF NOT EXISTS public."Views" (
    id                    serial PRIMARY KEY,
    "Uuid"                text NOT NULL,
    "Name"                text NOT NULL DEFAULT '',
    "IsBookmark"          boolean NOT NULL DEFAULT false,
    "MonitorType"         integer NOT NULL DEFAULT 0,
    "MonitorScreenIndex"  integer NOT NULL DEFAULT -1,
    "ExpandedCameraIndex" integer NOT NULL DEFAULT -1,
    "ViewLayoutId"        integer NOT NULL DEFAULT -1,
    "UserId"              integer NOT NULL,
    "TabIndex"            integer NOT NULL DEFAULT -1
);
CREATE INDEX IF NOT EXISTS "Views_UserId" ON public."Views" ("UserId", "IsBookmark");

CREATE TABLE IF NOT EXISTS public."ViewCameras" (
    id         serial PRIMARY KEY,
    "ViewId"   integer NOT NULL,
    viewpos    integer NOT NULL,
    chanuuid   text NOT NULL,
    endpoint   text NOT NULL,
    chandata   bytea
);
CREATE INDEX IF NOT EXISTS "ViewCameras_ViewId" ON public."ViewCameras" ("ViewId");
